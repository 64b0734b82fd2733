// The program's language: Qt's translators for the system locale, and the
// translation of the texts windows are declared with.
#include "gui_host.h"
#include "tsrun_window.h"
#include "window_text.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tsrun {

QString translated(const QString& source) {
    if (source.isEmpty()) return source;
    const QByteArray key = source.toUtf8();
    return QCoreApplication::translate("Window", key.constData());
}

QString declaredText(const QAbstractButton* button) {
    if (!button) return {};
    const QVariant declared = button->property(kDeclaredText);
    return declared.isValid() ? declared.toString() : button->text();
}

}  // namespace tsrun

using namespace tsrun;

// QCoreApplication::translate is thread-safe, so procedure threads ask it
// directly (no GUI thread round trip); without translations or without an
// application it gives the text back.
extern "C" const char* Tes_Translate(const char* text) {
    thread_local QByteArray shown;
    if (text == nullptr) return "";
    shown = toAnsi(translated(fromAnsi(text)));
    return shown.constData();
}

extern "C" int32_t Tes_LoadTranslations(const char* catalogue) {
    int32_t loaded = 0;
    GuiHost::call([&] {
        const QLocale locale;
        // Qt's own texts (standard buttons, file and print dialogs, the
        // names of keys in shortcuts) from the system's Qt translations.
        auto* qt = new QTranslator(QCoreApplication::instance());
        if (qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
        else
            delete qt;
        if (!catalogue || !*catalogue) return;
        auto* own = new QTranslator(QCoreApplication::instance());
        if (own->load(locale, QString::fromUtf8(catalogue), "_", ":/i18n")) {
            QCoreApplication::installTranslator(own);
            loaded = 1;
        } else {
            delete own;
        }
    });
    return loaded;
}
