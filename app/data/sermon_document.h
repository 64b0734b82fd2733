// The sermon's document: the file its "File Name" names, opened with the
// desktop's application for it (tsrun_desktop.h, QDesktopServices).
//
// Contract
//   Job:     a file name is absolute, or relative to the documents folder
//            ([Documents] Folder in the INI file, else ~/Documents when it
//            exists, else the home folder). A chosen file is stored relative
//            to the documents folder when it lies inside it; a name longer
//            than the field (250 characters) is refused, never cut.
//   Owns:    nothing; the names are the caller's strings.
//   Threads: procedure threads.
//   Codes:   "" or what went wrong in the user's words.
#ifndef SARNOVAX_SERMON_DOCUMENT_H
#define SARNOVAX_SERMON_DOCUMENT_H

#include <cstddef>
#include <string>

namespace sarnovax {

constexpr size_t kFileNameSize = 250;  // SER:FILENAME

std::string DocumentsFolder(const char* iniFile);
void RememberDocumentsFolder(const char* iniFile, const std::string& folder);

// The absolute path a stored file name stands for.
std::string DocumentPath(const std::string& fileName, const std::string& documentsFolder);
// The name to store for a chosen path, or "" with error set.
std::string NameToStore(const std::string& chosenPath, const std::string& documentsFolder, std::string& error);
// Opens the document; "" or why not.
std::string OpenDocument(const std::string& fileName, const std::string& documentsFolder);

// The Sermons browse's "Open Document": the document of the sermon in the
// record buffer, a message when there is none or it cannot be opened.
void OpenSermonDocument(const char* iniFile);

}  // namespace sarnovax

#endif
