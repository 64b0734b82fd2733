// REPORTPREVIEW: the on-screen preview of a report's pages,
// "REPORTPREVIEW$PREVIEWWINDOW", with page navigation, zoom, facing pages
// and a jump window. The page list holds the page image names in page
// order. Leaves CallResponse 1 when the user chose "&Print!", else 2.
#ifndef SARNOVAX_REPORT_PREVIEW_H
#define SARNOVAX_REPORT_PREVIEW_H

#include <string>
#include <vector>

namespace sarnovax {

void REPORTPREVIEW(const std::vector<std::string>& pages);

}  // namespace sarnovax

#endif
