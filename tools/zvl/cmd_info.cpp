// zvl info FILE: the header facts (data_file_info.h).
#include "commands.h"
#include "data_file_info.h"

namespace zvl::tool {

int RunInfo(Invocation& inv) { return DescribeDataFile(inv.arguments[0], inv.owner.value(), inv.io.out, inv.io.err); }

}  // namespace zvl::tool
