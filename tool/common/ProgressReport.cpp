/*
 * Turns a progress fraction into a whole percent and writes only when that percent changes: a bar
 * redrawn in place on a terminal, or a growing line of tens on any other stream. m_lastPercent and
 * m_lastTens hold -1 while nothing is shown; Finish writes the line's ending and puts both back to
 * -1. A percent lower than the last one first ends the previous line as succeeded.
 */
#include "ProgressReport.h"

namespace {

constexpr int kBarWidth = 40;
// Exactly kBarWidth '#' characters; showBar prints only the first filled of them.
constexpr char kFullBar[] = "########################################";

int PercentOf(float fraction)
{
    // Negatives give 0 as well.
    if (!(fraction > 0.0f)) return 0;  // also NaN
    if (fraction >= 1.0f) return 100;
    // The result is truncated, so 0.999 shows as 99 and only a fraction of 1 or more shows 100.
    return static_cast<int>(fraction * 100.0f);
}

} // namespace

void ProgressReport::Show(float fraction)
{
    const int percent = PercentOf(fraction);
    if (percent == m_lastPercent) return;
    // Finish resets both counters, so the new line of tens starts without a leading "...".
    if (percent < m_lastPercent) Finish(true);
    m_lastPercent = percent;
    if (m_terminal) {
        showBar(percent);
    } else {
        showTens(percent);
    }
    std::fflush(m_stream);
}

void ProgressReport::showBar(int percent)
{
    // For example, 37% fills 37 * 40 / 100 = 14 cells, followed by 26 spaces.
    const int filled = percent * kBarWidth / 100;
    // The carriage return sends the cursor back to the start of the line, so each call overwrites
    // the bar before it.
    std::fprintf(m_stream, "\r[%.*s%*s] %3d%%", filled, kFullBar, kBarWidth - filled, "", percent);
}

void ProgressReport::showTens(int percent)
{
    // 37 rounds down to 30; a percent whose tens were already printed writes nothing.
    const int tens = percent / 10 * 10;
    if (tens <= m_lastTens) return;
    std::fprintf(m_stream, m_lastTens < 0 ? "%d" : "...%d", tens);
    m_lastTens = tens;
}

void ProgressReport::Finish(bool succeeded)
{
    // When nothing has been shown, there is no line to end.
    if (m_lastPercent < 0) return;
    if (m_terminal) {
        if (succeeded) std::fprintf(m_stream, "\r[%s] 100%%", kFullBar);
        std::fputc('\n', m_stream);
    } else {
        // If 100 was already printed by showTens, it is not printed a second time.
        if (succeeded && m_lastTens < 100) std::fputs("...100", m_stream);
        std::fputs(succeeded ? " - done\n" : " - failed\n", m_stream);
    }
    std::fflush(m_stream);
    m_lastPercent = -1;
    m_lastTens = -1;
}
