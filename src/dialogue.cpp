#include "dialogue.h"

#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include "fileread.h"
#include "typecons.h"

namespace {

struct Question {
    int number;
    const char *prompt;
    const char *what;
};

constexpr Question kQuestions[] = {
    {1, "Input the data filename: ", "problem file name"},
    {2, "Input *.rsl filename: ", "result file name"},
    {3, "Input search window size(positive integer): ", "search window size"},
    {4, "Input search type (a)ll or (r)equired (a or r): ", "search type"},
    {5, "Input substitution (a)llow or (n)ot (a or n): ", "substitution"},
    {6, "Input buy search heuristic type (a)llocation or (r)ent (a or r): ",
     "buy search heuristic type"},
};

[[noreturn]] void refuse(const Question &q, const std::string &what) {
    throw InputError("Answer " + std::to_string(q.number) + " (" + q.what + ") " + what + ".");
}

std::string askword(std::istream &in, std::ostream &out, const Question &q) {
    out << q.prompt << std::flush;
    std::string word;
    if (!(in >> word)) {
        out << '\n' << std::flush; // the message starts on a line of its own
        refuse(q, "is missing: the input ended before it");
    }
    out << '\n' << std::flush;
    return word;
}

std::string askname(std::istream &in, std::ostream &out, const Question &q) {
    std::string word = askword(in, out, q);
    if (word.size() > static_cast<std::size_t>(kMaxFileName))
        refuse(q, "is longer than " + std::to_string(kMaxFileName) + " characters");
    return word;
}

int askinteger(std::istream &in, std::ostream &out, const Question &q) {
    const std::string word = askword(in, out, q);
    int value = 0;
    const std::string fault = wholenumber(word, value);
    if (!fault.empty())
        refuse(q, fault);
    return value;
}

char askchar(std::istream &in, std::ostream &out, const Question &q) {
    out << q.prompt << std::flush;
    char answer = '\0';
    if (!(in >> answer)) {
        out << '\n' << std::flush; // the message starts on a line of its own
        refuse(q, "is missing: the input ended before it");
    }
    out << '\n' << std::flush;
    return answer;
}

} // namespace

std::string wholenumber(const std::string &word, int &value) {
    std::size_t p = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
    if (p >= word.size())
        return "\"" + word + "\" is not a whole number";
    long long magnitude = 0;
    for (; p < word.size(); ++p) {
        if (word[p] < '0' || word[p] > '9')
            return "\"" + word + "\" is not a whole number";
        magnitude = magnitude * 10 + (word[p] - '0');
        if (magnitude > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return "\"" + word + "\" is out of range";
    }
    const long long signed_value = word[0] == '-' ? -magnitude : magnitude;
    if (signed_value > std::numeric_limits<int>::max())
        return "\"" + word + "\" is out of range";
    value = static_cast<int>(signed_value);
    return "";
}

Answers askanswers(std::istream &in, std::ostream &out) {
    Answers answers;
    answers.problem = askname(in, out, kQuestions[0]);
    answers.result = askname(in, out, kQuestions[1]);
    answers.size = askinteger(in, out, kQuestions[2]);
    answers.type = askchar(in, out, kQuestions[3]);
    answers.subschar = askchar(in, out, kQuestions[4]);
    answers.buytype = askchar(in, out, kQuestions[5]);
    return answers;
}
