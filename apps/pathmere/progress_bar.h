// CProgressBar: one line on a terminal showing how far a long run has come:
// a bar, items done of the total, items per second and the time left. It
// draws only when its stream is a terminal, at most a few times a second,
// and can step aside for a message line. Used on one thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class CProgressBar {
  public:
    // Draws on standard error when that is a terminal; otherwise stays silent.
    explicit CProgressBar(size_t total);
    // Clears the line it drew.
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    bool Enabled() const { return m_enabled; }
    // Sets the number of items done and redraws when it is time to.
    void Update(size_t done);
    // Prints a line of text above the bar (or just the line without one).
    void Message(const std::string& line);
    // Removes the bar from the terminal.
    void Clear();

    // The text of the bar for a width, as drawn; public for the pure parts.
    static std::string Render(size_t done, size_t total, double seconds, int width);

  private:
    void Draw();

    size_t m_total;
    size_t m_done = 0;
    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// "1.5 s", "2 min 05 s", "1 h 02 min".
std::string FormatDuration(double seconds);
