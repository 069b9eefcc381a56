// Taking over Ctrl-C (SIGINT) for a long run that should stop at a clean
// point rather than in the middle of its work: while a CInterruptCatcher
// lives, the first Ctrl-C only sets a flag the run polls between steps; a
// second one ends the program as Ctrl-C normally does.
#pragma once

namespace platform {

class CInterruptCatcher {
  public:
    CInterruptCatcher();
    // Gives Ctrl-C back its usual effect.
    ~CInterruptCatcher();
    CInterruptCatcher(const CInterruptCatcher&) = delete;
    CInterruptCatcher& operator=(const CInterruptCatcher&) = delete;

    // True once Ctrl-C was pressed (the signal arrived) since construction.
    bool Interrupted() const;
};

}  // namespace platform
