// Commands of this group arrive with their workbench.
#include "cli/cli_common.h"
#include "cli/commands.h"

namespace cli {

int run_http(std::vector<std::string>) { return usage_error("this command is not available yet"); }
int run_codegen_request(std::vector<std::string>) { return usage_error("this command is not available yet"); }

}  // namespace cli
