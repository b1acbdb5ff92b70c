#pragma once

// Chooses, while a file plays unpaced, between filtering each frame on the decoding thread and
// filtering it on a helper thread beside it. Neither way wins everywhere: on an idle machine the
// hand-overs between the two threads cost more than the helper saves, while on a busy one the
// decoding thread, which feeds the decoder's own threads, gains from shedding the conversion, as
// it does when the modules' analysis takes long on it. So both ways are timed on windows of
// delivered frames, the faster one runs, and the other is timed again now and then, since the
// machine's load and the modules' work change while a file plays.
class StageTuner
{
public:
    static constexpr int kWindow = 64;     // deliveries timed per window
    static constexpr int kSettle = 16;     // deliveries not timed after a change of way or a break
    static constexpr int kRunWindows = 16; // windows of the faster way before the other is tried

    // Whether frames go to the helper thread.
    bool staged() const { return m_staged; }

    // A frame delivered at `seconds` (on a steady clock) while playing unpaced and continuously.
    void delivered(double seconds)
    {
        if (m_count < 0) {
            if (++m_count == 0)
                m_start = seconds;
            return;
        }
        if (++m_count < kWindow)
            return;
        const bool before = m_staged;
        finishWindow((seconds - m_start) / kWindow);
        m_start = seconds;
        m_count = m_staged == before ? 0 : -kSettle;
    }

    // Playing stopped being unpaced and continuous (a seek, a pause, a step, the end): the
    // window under way is dropped, what was timed is kept.
    void interrupt() { m_count = -kSettle; }

    // Seconds per frame timed for one way; 0 while not timed yet.
    double cost(bool staged) const { return m_cost[staged ? 1 : 0]; }

private:
    void finishWindow(double secondsPerFrame)
    {
        double &mine = m_cost[m_staged ? 1 : 0];
        mine = mine > 0 ? 0.5 * (mine + secondsPerFrame) : secondsPerFrame;
        const double other = m_cost[m_staged ? 0 : 1];
        if (m_trial || other <= 0) {
            if (other <= 0) {
                m_staged = !m_staged; // not timed yet: try it now
                m_trial = true;
                return;
            }
            // A trial ended: run the faster way.
            m_trial = false;
            m_staged = m_cost[1] <= m_cost[0];
            m_runLeft = kRunWindows;
            return;
        }
        // Time to time the other way again.
        if (--m_runLeft <= 0) {
            m_staged = !m_staged;
            m_trial = true;
        }
    }

    bool m_staged = true;
    bool m_trial = false;
    double m_cost[2] = {0.0, 0.0}; // on the decoding thread, on the helper
    int m_count = -kSettle;        // deliveries in the window; negative while settling
    double m_start = 0.0;
    int m_runLeft = 0;
};
