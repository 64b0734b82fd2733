// The main frame: opens "MAIN$APPFRAME", restores its geometry, starts a
// procedure on a new thread for each chosen menu entry, and saves the
// geometry when the frame closes. Standard entries (printer set-up,
// clipboard, window arrangement, help, exit) are carried out by the window
// layer and run no code here.
#include "shell/main_frame.h"

#include "shell/backup_procedures.h"
#include "shell/catalogue_procedures.h"
#include "shell/choose_data_folder.h"
#include "shell/command_line.h"
#include "shell/find_command.h"
#include "shell/main_menu.h"
#include "shell/report_printing.h"
#include "common/process_state.h"
#include "common/procedure_table.h"
#include "common/window_geometry.h"

#include "tsrun_window.h"

#include <cstdio>
#include <vector>

namespace sarnovax {

namespace {

const char* const kIcon = ":/sarnovax/SERMON.ICO";
const char* const kHelpFile = ":/sarnovax/userguide.html";
const int32_t kStatusZones[] = {-1};

// The frame has no controls whose values change; refreshing it shows the
// bound values again for the entries later work may add.
void RefreshFrame(TesWindow frame) { Tes_DISPLAY(frame, 0); }

}  // namespace

void Main() {
    int32_t localRequest = CallRequest;
    int32_t localResponse = kResponseCancelled;
    (void)localRequest;  // the frame serves no request; kept as every procedure keeps it
    CallRequest = 0;
    CallResponse = 0;

    std::vector<TesControlDecl> menu = MainMenuControls();
    TesWindowDecl decl{};
    decl.name = "MAIN$APPFRAME";
    decl.title = "Sarnovax";
    decl.kind = TES_WK_FRAME;
    decl.x = -1;
    decl.y = -1;
    decl.width = 400;
    decl.height = 250;
    decl.fontFace = "MS Sans Serif";
    decl.fontPoints = 8;
    decl.flags = TES_WF_RESIZE | TES_WF_MAXBOX | TES_WF_STATUS;
    decl.icon = kIcon;
    decl.statusZones = kStatusZones;
    decl.statusZoneCount = 1;
    decl.controls = menu.data();
    decl.controlCount = static_cast<int32_t>(menu.size());

    Tes_SetHelpFile(kHelpFile);
    InitialiseReportPrinting(kIniFile);
    TesWindow frame = Tes_OPENwindow(&decl);
    bool windowOpened = frame != 0;
    bool firstRefreshDone = false;
    if (windowOpened) {
        RestoreWindowGeometry(kIniFile, "Main");
        ShowAutomaticBackupsSetting(frame, AutomaticBackupsMenuField());
    }
    // Without a data folder there is nothing the catalogue can show.
    if (windowOpened && !EnterStartupDataFolder(frame)) {
        Tes_CLOSEwindow(frame);
        windowOpened = false;
    }

    while (windowOpened && Tes_NextEvent(frame)) {
        switch (Tes_EVENT()) {
        case TES_EV_OPENWINDOW:
        case TES_EV_GAINFOCUS:
            RefreshFrame(frame);
            firstRefreshDone = true;
            break;
        case TES_EV_ACCEPTED:
            if (Tes_FIELD() == AutomaticBackupsMenuField()) AutomaticBackupsChosen(frame, Tes_FIELD());
            if (const MenuEntry* entry = MainMenuEntry(Tes_FIELD()); entry && entry->procedure) {
                StartProcedure(entry->procedure, entry->stackSize);
                RefreshFrame(frame);
            }
            break;
        default:
            break;
        }
    }
    (void)firstRefreshDone;

    if (windowOpened) {
        SaveWindowGeometry(kIniFile, "Main");
        AutomaticBackupAtExit();
        Tes_CLOSEwindow(frame);
    }
    CallResponse = localResponse != 0 ? localResponse : kResponseCancelled;
}

int RunProgram(int argc, char** argv) {
    CommandLine commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.ok) {
        std::fprintf(stderr, "SARNOVAX: %s\n", commandLine.error.c_str());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(commandLine.helpText.c_str(), stdout);
        return 0;
    }
    if (commandLine.version) {
        std::printf("SARNOVAX %s\n", ProgramVersion());
        return 0;
    }
    // The find options print their answer and end without a window.
    if (WantsFindCommand(commandLine)) return RunFindCommand(commandLine);
    SetStartupCommandLine(std::move(commandLine));
    ClearLinkSnapshots();
    Tes_init(argc, argv);
    Tes_LoadTranslations("sarnovax");
    InitialiseProgramState();
    RegisterCatalogueProcedures();
    return Tes_code(Main);
}

}  // namespace sarnovax
