// The terminal progress bar (see progress_bar.h).
#include "apps/pathmere/progress_bar.h"

#include <cmath>
#include <string>

#include "platform/terminal.h"

namespace {

// At most ten draws a second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

// A negative or NaN value fails seconds >= 0, so it gives "?", as does anything above 1e7. A value
// of 125.4 rounds to 125 seconds, giving "2 min 05 s". A value of 3720 rounds to 62 minutes,
// giving "1 h 02 min".
std::string FormatDuration(double seconds) {
    char text[48];
    if (!(seconds >= 0) || seconds > 1e7) return "?";
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds < 3600) {
        long s = std::lround(seconds);
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    } else {
        long m = std::lround(seconds / 60);
        std::snprintf(text, sizeof text, "%ld h %02ld min", m / 60, m % 60);
    }
    return text;
}

std::string CProgressBar::Render(size_t done, size_t total, double seconds, int width) {
    char numbers[128];
    // For 50 of 200 pages done in 10 s, the rate is 5 pages/s and the time left is 150 / 5 = 30 s.
    // The time left is "?" when nothing is done or done exceeds total.
    double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string left = done > 0 && rate > 0 && total >= done
                           ? FormatDuration(static_cast<double>(total - done) / rate)
                           : "?";
    // Every field keeps its width, so that the bar does not change length as
    // the figures change.
    int doneWidth = static_cast<int>(std::to_string(total).size());
    std::snprintf(numbers, sizeof numbers, " %*zu/%zu pages %7.1f pages/s %13s left", doneWidth,
                  done, total, rate, left.c_str());
    std::string tail = numbers;
    // The two brackets take 2 columns. When fewer than 10 columns remain for the bar, only the
    // figures are returned, without their leading space. With a bar of 40 columns and 50 of 200
    // done, 10 columns are filled; a total of 0 fills the whole bar.
    int barWidth = width - static_cast<int>(tail.size()) - 2;
    if (barWidth < 10) return tail.substr(1);
    int filled = total == 0
                     ? barWidth
                     : static_cast<int>(static_cast<double>(barWidth) * static_cast<double>(done) /
                                        static_cast<double>(total));
    if (filled > barWidth) filled = barWidth;
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(barWidth - filled), '.') + "]" + tail;
}

CProgressBar::CProgressBar(size_t total)
    : m_total(total),
      m_enabled(platform::IsTerminal(platform::StandardStream::kError)),
      m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start - kRedrawInterval) {}

CProgressBar::~CProgressBar() { Clear(); }

void CProgressBar::Update(size_t done) {
    m_done = done;
    if (!m_enabled) return;
    auto now = std::chrono::steady_clock::now();
    // The final count is drawn even inside the interval, so the finished state is always shown
    // when the bar is enabled.
    if (now - m_lastDraw < kRedrawInterval && done != m_total) return;
    m_lastDraw = now;
    Draw();
}

// A width of 0 or less (unknown) is taken as 80. The line is rendered one column short of that
// width. "\r" returns to the start of the line, and "\x1b[K" erases whatever an earlier, longer
// line left behind.
void CProgressBar::Draw() {
    int width = platform::TerminalColumns(platform::StandardStream::kError);
    if (width <= 0) width = 80;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::string line = Render(m_done, m_total, seconds, width - 1);
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

// The bar is cleared first, so the message takes its line; the bar is then drawn again below the
// message.
void CProgressBar::Message(const std::string& line) {
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    if (m_enabled) Draw();
}

// Writes nothing unless a bar is on screen, so the destructor stays silent when standard error is
// not a terminal.
void CProgressBar::Clear() {
    if (!m_drawn) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    m_drawn = false;
}
