// The catalogue in German: started with LANG=de_DE.UTF-8 it shows its
// menus, windows, tabs and list headers from sarnovax_de.ts and Qt's own
// texts from qtbase's translations, while its procedures keep working on
// the declared English texts (the tabs still choose the orders); the
// messages it composes (a passage it cannot read) come in German too.
#include "browse/browse_procedures.h"
#include "data/message_text.h"
#include "data/passage_parser.h"
#include "data/sermon_filter.h"
#include "list_control.h"
#include "shell/catalogue_procedures.h"
#include "shell/main_frame.h"
#include "shell/main_menu.h"
#include "common/process_state.h"
#include "window_test_support.h"
#include "tsrun_picture.h"
#include "tsrun_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace t = tsrun::test;
namespace fs = std::filesystem;

namespace sarnovax {
namespace {

void RunMain(void*) { Main(); }

TEST(TranslationsGui, WithAGermanLocaleTheMenusAndWindowsSpeakGerman) {
    // The language comes from the environment, as at a user's desktop.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const fs::path dir = fs::temp_directory_path() / ("sarnovax-de-gui-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("SARNOVAX_CONFIG_DIR", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    t::startGui();
    ASSERT_EQ(Tes_LoadTranslations("sarnovax"), 1) << "sarnovax_de.qm is built into the program";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen")
        << "Qt's dialogs come translated (qtbase_de.qm)";

    InitialiseProgramState();
    RegisterCatalogueProcedures();
    ASSERT_EQ(Tes_START(RunMain, nullptr, 25000), 0);
    ASSERT_TRUE(t::waitForWindow("MAIN$APPFRAME"));
    TesWindow frame = t::findWindow("MAIN$APPFRAME");
    ASSERT_TRUE(t::waitForIdle(frame));

    std::vector<QString> bar;
    for (QMenu* m : t::menuBarMenus(frame)) bar.push_back(m->title());
    EXPECT_EQ(bar, (std::vector<QString>{"&Datei", "&Bearbeiten", "&Predigten", "&Fenster", "&Hilfe"}));
    QAction* exit = t::menuAction(frame, {"&Datei", "&Beenden"});
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->statusTip(), "Das Programm beenden");
    EXPECT_EQ(exit->shortcut().toString(QKeySequence::NativeText), "Strg+Q") << "the key named in German too";
    EXPECT_NE(t::menuAction(frame, {"&Hilfe", "&Inhalt"}), nullptr);
    // The procedure still reads the declared text.
    int32_t exitField = 0;
    for (const MenuEntry& e : MainMenuEntries())
        if (std::string(e.text) == "E&xit") exitField = e.field;
    EXPECT_EQ(t::property(frame, exitField, TES_PROP_TEXT), "E&xit");

    QAction* sermons = t::menuAction(frame, {"&Predigten", "Predigten &ansehen/bearbeiten"});
    ASSERT_NE(sermons, nullptr);
    sermons->trigger();
    ASSERT_TRUE(t::waitForWindow("BROWSESERMON$QUICKWINDOW"));
    TesWindow w = t::findWindow("BROWSESERMON$QUICKWINDOW");
    ASSERT_TRUE(t::waitForIdle(w));
    const BrowseWindowDef& def = BrowsesermonWindow();
    EXPECT_EQ(t::topWidget(w)->windowTitle(), "Predigten ansehen/bearbeiten");
    QTabBar* tabs = t::control(w, def.sheet)->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Nach Titel");
    tsrun::ListControl* list = t::list(w, def.list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->view()->model()->headerData(0, Qt::Horizontal).toString(), "Titel");
    EXPECT_EQ(t::property(w, def.insert, TES_PROP_TEXT), "&Insert");
    // Procedures choose tabs by their declared texts.
    Tes_SetPropS(w, def.sheet, TES_PROP_SELECTED, "By Date");
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(tabs->tabText(3), "Nach Datum");
    EXPECT_EQ(t::property(w, def.tabs[3], TES_PROP_TEXT), "By Date");

    // Messages the catalogue composes are translated too, their values put
    // in as they are (Windows-1252: "ß" is 0xDF, "ä" 0xE4).
    EXPECT_EQ(ParsePassage("Hezekiah 3").error, "Kein Buch der Bibel hei\xDFt \"Hezekiah\".");
    EXPECT_EQ(ParsePassage("Jude 2:1").error, "Jude hat nur ein Kapitel: Ein Kapitel 2 gibt es nicht.");
    EXPECT_EQ(Message("%1 sermons, best matches first.", {"12"}), "12 Predigten, beste Treffer zuerst.");
    EXPECT_EQ(SermonFilter({Tes_DateToDay(2020, 1, 5), Tes_DateToDay(2020, 1, 25), "Easter", "", -1}).Describe(),
              "Easter, 01/05/2020 bis 01/25/2020");

    EXPECT_TRUE(t::closeEverything());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sarnovax
