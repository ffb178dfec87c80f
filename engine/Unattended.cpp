/*
 * Gives every question its refusing answer at once, and passes its text through unattendedLine to
 * tell, which writes to the stream before calling the log.
 */
#include "engine/Unattended.h"

#include "engine/Lines.h"

namespace fopa {

namespace {

// A reader of the log or of standard error sees one record per question.
std::string oneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    bool inBreak = false;
    for (const char c : text) {
        const bool lineBreak = c == '\r' || c == '\n';
        // Only the first character of a run of breaks adds a space, so "a\r\n\r\nb" becomes "a b".
        if (lineBreak && !inBreak) line += ' ';
        if (!lineBreak) line += c;
        inBreak = lineBreak;
    }
    return line;
}

}  // namespace

std::string unattendedLine(const std::string& question, const std::string& answer) {
    const std::string text = oneLine(question);
    // A plain message has no answer and so gets no arrow.
    return answer.empty() ? text : text + " => " + answer;
}

void UnattendedQuestions::tell(const std::string& line) {
    if (out_) {
        // Only the stream gets the escaped form; the log receives the line as it is.
        const std::string record = "Folderpact: " + escapedLine(line) + "\n";
        std::fwrite(record.data(), 1, record.size(), out_);
        std::fflush(out_);
    }
    // Calling an empty std::function would throw.
    if (log_) log_(line);
}

void UnattendedQuestions::message(const std::string& text) {
    tell(unattendedLine(text, {}));
}

bool UnattendedQuestions::confirm(const std::string& text, const std::string&) {
    tell(unattendedLine(text, "Non"));
    return false;
}

Answer UnattendedQuestions::failurePrompt(const std::string& line) {
    tell(unattendedLine("Arrêt après l'erreur : " + line, "Non"));
    return Answer::No;
}

std::optional<std::string> UnattendedQuestions::inputBox(const std::string& caption,
                                                         const std::string& prompt, const std::string&) {
    tell(unattendedLine(caption + " : " + prompt, "Annuler"));
    // No value means cancelled, unlike an empty entry; the default text is ignored.
    return std::nullopt;
}

}  // namespace fopa
