// Races of the project's kind, on purpose, for the race detector to report: the reports saved from
// it (tests/scripts/tsan_reports) are what the judge of the sanitizer lines must fail. Built only in
// a thread-sanitizer build; not a test.
//   tsan_race_examples unlocked-frame | freed-while-copied | counter
// unlocked-frame: a player's thread hands new frame images to the window without the lock the window
//   copies them under (the window is told by a queued call, as a player tells its picture): the
//   window copies pixels that Qt allocated on the player's thread.
// freed-while-copied: a player's thread lets its frame image go (Qt's destructor frees the pixels)
//   while the window copies them from the pointer it was given (taken under the lock, copied
//   outside it).
// counter: a frame counter counted on the player's thread and read on the window's, plainly.
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

// Each step a function of its own, as in the program, so that the reports name them.
#define STEP __attribute__((noinline))

namespace {

class FrameWindow : public QObject
{
public:
    // The fault: the frame stored without the lock.
    STEP void setPendingUnlocked(const QImage &frame) { m_pending = frame; }
    // The window's queued call: the newest frame is copied for showing.
    STEP void applyPending() { showPending(); }
    STEP void showPending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown = m_pending.copy();
    }

    STEP void setPixels(const uchar *pixels, int width, int height)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pixels = pixels;
        m_width = width;
        m_height = height;
    }
    STEP void applyPixels() { copyPixels(); }
    // Copies the newest pixels into an image of the window's own, outside the lock.
    STEP void copyPixels()
    {
        const uchar *pixels;
        int width, height;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pixels = m_pixels;
            width = m_width;
            height = m_height;
        }
        if (pixels)
            m_shown = QImage(pixels, width, height, width * 4, QImage::Format_RGB32).copy();
    }

    STEP void showCount() { std::printf("frames %d\n", framesSeen()); }
    STEP int framesSeen() const { return m_frames; }
    int m_frames = 0; // counted by the player's thread, without a lock

private:
    std::mutex m_mutex;
    QImage m_pending, m_shown;
    const uchar *m_pixels = nullptr;
    int m_width = 0, m_height = 0;
};

// The window is told once; the frames after the first replace the pending one while it waits (the
// wake-up of the window's thread orders only what came before it).
STEP void unlockedFrame(FrameWindow *window)
{
    for (int i = 0; i < 3; ++i) {
        window->setPendingUnlocked(QImage(64, 48, QImage::Format_RGB32));
        if (i == 0)
            QMetaObject::invokeMethod(window, &FrameWindow::applyPending, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The player's frame goes when the next one comes.
STEP void nextFrame(QImage *frame) { *frame = QImage(); }

STEP void freedWhileCopied(FrameWindow *window)
{
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    window->setPixels(frame.constBits(), frame.width(), frame.height());
    QMetaObject::invokeMethod(window, &FrameWindow::applyPixels, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The fault: the window is not asked whether it still copies them.
    nextFrame(&frame);
}

STEP void countFrame(FrameWindow *window) { ++window->m_frames; }

STEP void counter(FrameWindow *window)
{
    for (int i = 0; i < 3; ++i) {
        countFrame(window);
        if (i == 0)
            QMetaObject::invokeMethod(window, &FrameWindow::showCount, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The window's thread busy for a moment at first, as a window drawing: what the player posts waits.
STEP void busyWindow() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    FrameWindow window;
    if (what == QLatin1String("unlocked-frame"))
        QTimer::singleShot(0, &app, busyWindow);
    std::thread player([&window, what] {
        if (what == QLatin1String("unlocked-frame"))
            unlockedFrame(&window);
        else if (what == QLatin1String("freed-while-copied"))
            freedWhileCopied(&window);
        else if (what == QLatin1String("counter"))
            counter(&window);
    });
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    const int code = QCoreApplication::exec();
    player.join();
    return code;
}
