/*
 * Sends a log line to stderr, if that is enabled and the line's level is high enough, and then to
 * every listener whatever the level. Listeners and stderr settings share one process-wide state.
 * The capture class is itself a listener, registered by its constructor and removed by its
 * destructor.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>

namespace engine {

const char* to_string(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

namespace {
struct LogState {
    std::map<int, log::Listener> listeners;
    int next_id = 1;
    bool to_stderr = true;
    LogLevel stderr_level = LogLevel::Info;
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

namespace log {

void write(LogLevel level, std::string_view text) {
    auto& s = state();
    // Relies on LogLevel being declared from least to most severe.
    if (s.to_stderr && level >= s.stderr_level) {
        // A string_view need not end in a null, hence the explicit length.
        std::fprintf(stderr, "[%s] %.*s\n", to_string(level), static_cast<int>(text.size()), text.data());
    }
    // Spares copying the text when nobody listens.
    if (s.listeners.empty()) return;
    LogLine line{level, std::string(text)};
    // Copy so a listener may remove itself while we walk the list.
    auto listeners = s.listeners;
    for (auto& [id, fn] : listeners) fn(line);
}

void debug(std::string_view text) { write(LogLevel::Debug, text); }
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

int add_listener(Listener listener) {
    auto& s = state();
    // Ids are not reused, so removing a stale one does not hit a newer listener.
    int id = s.next_id++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void remove_listener(int id) { state().listeners.erase(id); }

void set_stderr_enabled(bool enabled) { state().to_stderr = enabled; }
void set_stderr_level(LogLevel lowest) { state().stderr_level = lowest; }

std::string excerpt(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // text[cut] is the first byte left out; a continuation byte there means the cut splits a
    // character. With "aéb" (4 bytes) and a limit of 2, cut steps back to 1 and gives "a...(4
    // bytes)".
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    return std::string(text.substr(0, cut)) + "...(" + std::to_string(text.size()) + " bytes)";
}

}  // namespace log

LogCapture::LogCapture() {
    // The listener holds `this`, so the object must stay at its address; the deleted copy
    // operations see to that.
    id_ = log::add_listener([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { log::remove_listener(id_); }

bool LogCapture::contains(std::string_view fragment) const {
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::contains(LogLevel level, std::string_view fragment) const {
    for (auto& l : lines_)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Counts lines whose whole text is equal, where contains() accepts a fragment.
int LogCapture::count(std::string_view exact_text) const {
    int n = 0;
    for (auto& l : lines_) n += l.text == exact_text ? 1 : 0;
    return n;
}

int LogCapture::count_level(LogLevel level) const {
    int n = 0;
    for (auto& l : lines_) n += l.level == level ? 1 : 0;
    return n;
}

}  // namespace engine
