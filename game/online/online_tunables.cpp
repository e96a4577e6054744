// The online services' registered variables. The game never reads the two flags; the callback variables are
// commands for a tool that edits registered variables (sign-out simulation, string reload and report; the debug
// scores are the options screen's). Their names are ours.
#include "foundation/registered_variable.h"
#include "online/sign_in.h"
#include "state/online_players.h"
#include "text/string_table.h"

namespace ozu {

OZU_FLAG_VARIABLE("14.online.tunables.0", g_signin_test_flag_on, "SigninTestOn", true);
OZU_FLAG_VARIABLE("14.online.tunables.1", g_signin_test_flag_off, "SigninTestOff", false);
OZU_CALLBACK_VARIABLE("14.online.tunables.2", g_simulate_signout, "SimulateSignOut", SimulateSignOut,
                      0);
OZU_CALLBACK_VARIABLE("14.online.tunables.3", g_reload_strings, "ReloadStrings", StringTable::Reload, 0);
OZU_CALLBACK_VARIABLE("14.online.tunables.4", g_report_unused_strings, "ReportUnusedStrings",
                      StringTable::ReportUnused, 0);

}  // namespace ozu
