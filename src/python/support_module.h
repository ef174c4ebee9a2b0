#pragma once
// The product's support module (toklo.helper) as the core's SupportModule, with the downloads it
// opens.

namespace toklo {
class SupportModule;
}

namespace toklo::py {

// The core's SupportModule, implemented by calling the bound toklo.helper; lives for good.
SupportModule* new_support_module();

// Shuts down the connection under each download response still open (an http.client response, as
// urllib gives), which ends a read that waits on it; responses of other kinds are left alone. For
// the host's exit; runs with the interpreter lock.
void cut_open_responses();

}  // namespace toklo::py
