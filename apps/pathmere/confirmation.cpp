// Asking the user to confirm (see confirmation.h).
#include "apps/pathmere/confirmation.h"

#include <cstdio>

namespace {

// Reads one line from standard input; false at its end.
bool ReadAnswer(std::string* answer) {
    answer->clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') answer->push_back(static_cast<char>(c));
    return c != EOF || !answer->empty();
}

}  // namespace

bool UserConfirms(const std::string& question) {
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!ReadAnswer(&answer)) std::fprintf(stderr, "\n");
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}
