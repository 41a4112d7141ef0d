#pragma once
// The engine's debug log. Every line goes to the trace, if one is open, and to every listener; stderr
// shows the lines at or above its level (information by default, so debug chatter stays out of a
// player's terminal).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

const char* to_string(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

void debug(std::string_view text);
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Extra listeners: the trace sink, and tests that want to see what was logged.
using Listener = std::function<void(const LogLine&)>;
int add_listener(Listener listener);
void remove_listener(int id);

// Quiet stderr (tests and benchmarks); listeners still hear everything.
void set_stderr_enabled(bool enabled);
// The lowest level stderr shows.
void set_stderr_level(LogLevel lowest);

// `text` as a log line may quote it: whole when short, otherwise its start (cut between characters)
// and its size, "1111...(1048576 bytes)". Texts from outside (host reports, message names) can be of
// any size, and a line must not copy a megabyte.
std::string excerpt(std::string_view text, size_t max_bytes = 100);

}  // namespace log

// Collects log lines for as long as it lives. Tests use it to check what was said.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    bool contains(LogLevel level, std::string_view fragment) const;
    int count(std::string_view exact_text) const;
    int count_level(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int id_;
};

}  // namespace engine
