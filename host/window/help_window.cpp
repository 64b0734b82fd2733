// Help window: shows an HTML help file; the search line finds text in it.
#include "help_window.h"

#include <QKeySequence>
#include <QShortcut>

#include "tsrun_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace tsrun {

// Shows a help file in a browser and finds text typed into the search line. showFor loads the file
// when needed, goes to the place the action asks for and brings the window forward; Enter in the
// search line then runs findNext. The window can be closed and shown again, and it keeps the
// loaded file in between.
HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)), search_(new QLineEdit(this)) {
    setObjectName("HELP$WINDOW");
    setWindowTitle("Help");
    browser_->setObjectName("HELP$BROWSER");
    search_->setObjectName("HELP$SEARCH");
    search_->setPlaceholderText("Search for");
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("&Search:", this);
    label->setBuddy(search_);
    row->addWidget(label);
    row->addWidget(search_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(browser_, 1);
    connect(search_, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    // Escape puts the help away, as in every other window over the frame.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(520, 420);
}

void HelpWindow::showFor(const QString& file, int action) {
    // A file already loaded is not set again, so a search request leaves the reader's place in the
    // text.
    if (file != file_ || browser_->source().isEmpty()) {
        file_ = file;
        // A resource path needs its URL scheme: ":/help.html" becomes "qrc:/help.html".
        QUrl url = file.startsWith(":/") ? QUrl("qrc" + file) : QUrl::fromLocalFile(file);
        browser_->setSource(url);
    }
    if (action == TES_STD_HELPONHELP)
        browser_->scrollToAnchor("using-help");
    else if (action == TES_STD_HELPINDEX)
        browser_->scrollToAnchor("contents");
    show();
    raise();
    activateWindow();
    if (action == TES_STD_HELPSEARCH) {
        search_->setFocus();
        search_->selectAll();
    }
}

void HelpWindow::findNext() {
    QString text = search_->text();
    if (text.isEmpty()) return;
    // The search runs on from the cursor, so repeated Enter steps through the matches; after the
    // last one it starts again from the top.
    if (!browser_->find(text)) {
        browser_->moveCursor(QTextCursor::Start);
        browser_->find(text);
    }
}

}  // namespace tsrun
