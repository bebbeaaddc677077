#include "dialogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileread.h"
#include "resultwriter.h"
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

// An answer, or on a terminal a line of answers, longer than this is refused
// as soon as it is read that far, so that endless input cannot fill memory.
constexpr std::size_t kMaxAnswer = 4096;
constexpr std::size_t kQuotedPrefix = 40; // characters of a refused answer shown

std::string sentence(const Question &q, const std::string &why) {
    return "Answer " + std::to_string(q.number) + " (" + q.what + ") " + why + ".";
}

const std::string kTooLong = "is longer than " + std::to_string(kMaxAnswer) + " characters";

bool blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The answers as words. Piped input is read word by word, as formatted
// extraction reads it: white space, line ends included, only separates
// answers. On a terminal it is read a line at a time; the words of a line
// answer the questions in turn, and an empty line answers none.
class AnswerSource {
public:
    AnswerSource(std::istream &in, bool terminal) : in_(in), terminal_(terminal) {}

    bool terminal() const { return terminal_; }

    enum class Got { word, emptyline, toolong, end };

    // The next answer into `word`.
    Got next(std::string &word) {
        if (!terminal_)
            return nextword(word);
        if (pending_.empty()) {
            const Got line = readline();
            if (line != Got::word)
                return line;
        }
        if (pending_.empty())
            return Got::emptyline;
        word = pending_.front();
        pending_.pop_front();
        return Got::word;
    }

    // Forgets the rest of a line typed ahead, once one of its answers is refused.
    void dropahead() { pending_.clear(); }

    // Why standard input stopped giving bytes where it could not be read (a
    // folder, a closed or write-only descriptor), or 0 where it ended.
    int readerror() const { return readerror_; }

private:
    // The next byte of input. A byte order mark that an editor put at the
    // start of an answers file is skipped: it would begin the problem file's
    // name, unseen in the message that the file cannot be opened.
    int get() {
        if (!started_) {
            started_ = true;
            static constexpr char kMark[] = "\xef\xbb\xbf";
            for (const char m : std::string_view(kMark)) {
                const int c = take();
                if (c != EOF)
                    carry_ += static_cast<char>(c);
                if (c != static_cast<unsigned char>(m))
                    break;
            }
            if (carry_ == kMark)
                carry_.clear();
        }
        if (carried_ < carry_.size())
            return static_cast<unsigned char>(carry_[carried_++]);
        return take();
    }

    // A byte of the stream; standard input is read through the C stream,
    // whose error flag tells a failed read from the end.
    int take() {
        errno = 0;
        const int c = in_.get();
        if (c == EOF && readerror_ == 0 && &in_ == &std::cin && std::ferror(stdin) != 0)
            readerror_ = errno != 0 ? errno : EIO;
        return c;
    }

    Got nextword(std::string &word) {
        word.clear();
        int c = get();
        while (c != EOF && blank(c))
            c = get();
        for (; c != EOF && !blank(c); c = get()) {
            if (word.size() == kMaxAnswer)
                return Got::toolong;
            word += static_cast<char>(c);
        }
        return word.empty() ? Got::end : Got::word;
    }

    // One line into pending_; Got::word when a line was read.
    Got readline() {
        std::string line;
        int c = get();
        if (c == EOF)
            return Got::end;
        bool toolong = false;
        for (; c != EOF && c != '\n'; c = get()) {
            if (line.size() == kMaxAnswer)
                toolong = true; // read on to the line's end, keeping nothing
            else
                line += static_cast<char>(c);
        }
        if (toolong)
            return Got::toolong;
        std::string word;
        for (const char ch : line) {
            if (!blank(static_cast<unsigned char>(ch))) {
                word += ch;
            } else if (!word.empty()) {
                pending_.push_back(word);
                word.clear();
            }
        }
        if (!word.empty())
            pending_.push_back(word);
        return Got::word;
    }

    std::istream &in_;
    bool terminal_;
    std::deque<std::string> pending_;
    bool started_ = false;
    std::string carry_;       // bytes read to look for the mark, still to be answered
    std::size_t carried_ = 0; // of carry_, those taken
    int readerror_ = 0;
};

// Asks `q` until an answer passes `check`, which returns why it refuses one
// or an empty text. A refusal ends the dialogue, except on a terminal, where
// the reason is shown in one line and the question asked again; there an
// empty line asks it again too.
template <typename Check>
std::string ask(AnswerSource &source, std::ostream &out, const Question &q, Check check) {
    for (;;) {
        out << q.prompt << std::flush;
        std::string word;
        const AnswerSource::Got got = source.next(word);
        if (got == AnswerSource::Got::emptyline)
            continue;
        out << '\n' << std::flush; // a message starts on a line of its own
        if (got == AnswerSource::Got::end && source.readerror() != 0)
            throw InputError(std::string("standard input cannot be read: ") +
                             std::strerror(source.readerror()) + ".");
        if (got == AnswerSource::Got::end)
            throw InputError(sentence(q, "is missing: the input ended before it"));
        const std::string why = got == AnswerSource::Got::toolong ? kTooLong : check(word);
        if (why.empty())
            return word;
        if (!source.terminal())
            throw InputError(sentence(q, why));
        out << sentence(q, why) << '\n' << std::flush;
        source.dropahead();
    }
}

// A zero byte would end the name early, so another file would be used.
std::string namefits(const std::string &name) {
    if (name.size() > static_cast<std::size_t>(kMaxFileName))
        return "is longer than " + std::to_string(kMaxFileName) + " characters";
    if (name.find('\0') != std::string::npos)
        return quoteanswer(name) + " holds a zero byte, which no file name can hold";
    return "";
}

// Whether the problem file can be read. Only a regular file is tried: opening
// a FIFO here would take the place of the reader its writer waits for.
std::string readable(const std::string &name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return quoteanswer(name) + " cannot be opened: " + std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return quoteanswer(name) + " is a folder";
    if (S_ISREG(st.st_mode) && ::access(name.c_str(), R_OK) != 0)
        return quoteanswer(name) + " cannot be opened: " + std::strerror(errno);
    return "";
}

// Whether the folder the result file is to go into exists.
std::string folderexists(const std::string &name) {
    if (!name.empty() && name.back() == '/')
        return quoteanswer(name) + " ends in \"/\", so it names a folder, not a file";
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return "";
    const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return quoteanswer(name) + " is in a folder that does not exist";
    return S_ISDIR(st.st_mode)
               ? std::string()
               : quoteanswer(name) + " is in " + quoteanswer(folder) + ", which is not a folder";
}

// Whether the result would be written over the problem file, under any name,
// or names a file that is there and cannot take it: a folder, or a file the
// run may not write.
std::string resultfits(const std::string &name, const std::string &problem) {
    if (samefile(problem, name))
        return quoteanswer(name) + " is the problem file, which writing the plan would destroy";
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return "";
    if (S_ISDIR(st.st_mode))
        return quoteanswer(name) + " is a folder, not a file";
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
        return quoteanswer(name) + " cannot be written: " + std::strerror(errno);
    return "";
}

} // namespace

std::string quoteanswer(const std::string &answer) {
    std::string text = "\"";
    for (std::size_t k = 0; k < answer.size() && k < kQuotedPrefix; ++k) {
        const auto c = static_cast<unsigned char>(answer[k]);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
    }
    return text + (answer.size() > kQuotedPrefix ? "\"..." : "\"");
}

std::string wholenumber(const std::string &word, int &value) {
    std::size_t p = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
    if (p >= word.size())
        return quoteanswer(word) + " is not a whole number";
    long long magnitude = 0;
    for (; p < word.size(); ++p) {
        if (word[p] < '0' || word[p] > '9')
            return quoteanswer(word) + " is not a whole number";
        magnitude = magnitude * 10 + (word[p] - '0');
        if (magnitude > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return quoteanswer(word) + " is out of range";
    }
    const long long signed_value = word[0] == '-' ? -magnitude : magnitude;
    if (signed_value > std::numeric_limits<int>::max())
        return quoteanswer(word) + " is out of range";
    value = static_cast<int>(signed_value);
    return "";
}

Answers askanswers(std::istream &in, std::ostream &out, bool terminal) {
    AnswerSource source(in, terminal);
    const auto none = [](const std::string &) { return std::string(); };
    Answers answers;
    answers.problem = ask(source, out, kQuestions[0], [terminal](const std::string &name) {
        const std::string why = namefits(name);
        return why.empty() && terminal ? readable(name) : why;
    });
    answers.result = ask(source, out, kQuestions[1], [&answers, terminal](const std::string &name) {
        std::string why = namefits(name);
        if (why.empty() && terminal)
            why = folderexists(name);
        return why.empty() && terminal ? resultfits(name, answers.problem) : why;
    });
    answers.size = 0;
    ask(source, out, kQuestions[2],
        [&answers](const std::string &word) { return wholenumber(word, answers.size); });
    // A letter answer is one word, of which the first character counts, so
    // that "all" or "rent" answers one question and means what it says.
    answers.type = ask(source, out, kQuestions[3], none)[0];
    answers.subschar = ask(source, out, kQuestions[4], none)[0];
    answers.buytype = ask(source, out, kQuestions[5], none)[0];
    return answers;
}
