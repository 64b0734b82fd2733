// Help window: shows an HTML help file; the search line finds text in it.
#include "help_window.h"

#include "tsrun_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace tsrun {

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)), search_(new QLineEdit(this)) {
    setObjectName("HELP$WINDOW");
    setWindowTitle("Help");
    browser_->setObjectName("HELP$BROWSER");
    search_->setObjectName("HELP$SEARCH");
    search_->setPlaceholderText("Search for");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("&Search:", this));
    row->addWidget(search_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(browser_, 1);
    connect(search_, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    resize(520, 420);
}

void HelpWindow::showFor(const QString& file, int action) {
    if (file != file_ || browser_->source().isEmpty()) {
        file_ = file;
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
    if (!browser_->find(text)) {
        browser_->moveCursor(QTextCursor::Start);
        browser_->find(text);
    }
}

}  // namespace tsrun
