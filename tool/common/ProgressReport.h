#pragma once

#include <cstdio>

// Shows the progress of long computations on a stream (standard error). On a terminal a bar
// is redrawn in place; anywhere else, where a log or a pipe keeps every character, the
// progress is one short line of tens: "0...10...20...100 - done".
class ProgressReport {
public:
    ProgressReport(std::FILE* stream, bool terminal) : m_stream(stream), m_terminal(terminal) {}

    // fraction from 0 to 1 (clamped). A fraction below the last one starts a new computation,
    // which ends the line of the previous one.
    void Show(float fraction);
    // Ends the line of the current computation, as done or failed; nothing when none was shown.
    void Finish(bool succeeded);

private:
    void showBar(int percent);
    void showTens(int percent);

    std::FILE* m_stream;
    bool m_terminal;
    int m_lastPercent = -1;
    int m_lastTens = -1;
};
