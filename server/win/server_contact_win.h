// What the server contact needs from Windows: the adapter list and an HTTP GET.
#pragma once

#include <string>

namespace quillet {

// The machine id of this computer from its network adapters (empty without any).
std::string thisMachineIdentifier();

// The usage report: one GET of the address through the system's XMLHTTP object
// ("Msxml2.XMLHTTP", else "Microsoft.XMLHTTP"); the answer is ignored. Blocks until the
// server answers or the request fails; true when a response came. Runs on its own thread,
// with COM initialised there.
bool runUsageReport(const std::string& urlUtf8);

} // namespace quillet
