// The help window of the standard help actions: the program's help file in
// a browser, with a search line for "search for help".
#ifndef TSRUN_HELP_WINDOW_H
#define TSRUN_HELP_WINDOW_H

#include <QWidget>

class QLineEdit;
class QTextBrowser;

namespace tsrun {

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* parent);
    // action: TES_STD_HELPINDEX (contents), TES_STD_HELPSEARCH (search line
    // focused), TES_STD_HELPONHELP (the section on using help).
    void showFor(const QString& file, int action);
    QTextBrowser* browser() const { return browser_; }
    QLineEdit* searchLine() const { return search_; }

private:
    void findNext();

    QTextBrowser* browser_;
    QLineEdit* search_;
    QString file_;
};

}  // namespace tsrun

#endif
