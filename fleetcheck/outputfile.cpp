/*
 * Keeps outputs off the input files, then stages each text so that no path is replaced before all
 * are written.
 */
#include "outputfile.h"

#include <sys/stat.h>

#include "fileread.h"
#include "resultwriter.h"

namespace fleetcheck {

void refuseinputasoutput(const std::string &output, const std::vector<std::string> &inputs) {
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0)
        return; // not there yet, so it is no input
    for (const std::string &input : inputs) {
        struct stat in {};
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw InputError(output + ": is the input file " + input +
                             ", so writing it would destroy that input.");
    }
}

void writeoutputs(const std::vector<std::pair<std::string, std::string>> &files) {
    // Indexed like files, so an empty path leaves an unopened target at its place and both loops
    // skip the same k.
    std::vector<resulttarget> targets(files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
        if (!files[k].first.empty()) {
            targets[k].open(files[k].first.c_str(), nullptr);
            targets[k].write(files[k].second);
        }
    // Placing starts only after the loop above has ended: if the second write throws, the first
    // path is still untouched.
    for (std::size_t k = 0; k < files.size(); ++k)
        if (!files[k].first.empty())
            targets[k].place();
}

} // namespace fleetcheck
