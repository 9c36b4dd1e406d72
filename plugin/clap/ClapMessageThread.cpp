#include "plugin/clap/ClapMessageThread.h"

namespace juce
{
// The framework's own step of its message loop (juce_events, Linux): dispatches what is ready
// and returns false when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The longest single sleep of the thread, in milliseconds: every piece of work and the request
// to stop wake it at once; this only bounds a wake-up that might be missed.
constexpr int kLongestSleepMs = 1000;
} // namespace

ClapMessageThread::ClapMessageThread() : juce::Thread ("ZaplingMessages") {}

ClapMessageThread::~ClapMessageThread()
{
    stop();
}

void ClapMessageThread::start()
{
    if (isThreadRunning())
        return;

    becameMessageThread.reset();
    startThread (Priority::high);
    becameMessageThread.wait();
}

void ClapMessageThread::stop()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        waiter.wake();
        stopThread (-1); // waits for the thread, however long it takes; never kills it
    }

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        messageManager->setCurrentThreadAsMessageThread();
}

void ClapMessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    becameMessageThread.signal();

    while (! threadShouldExit())
    {
        while (! threadShouldExit() && juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (! threadShouldExit())
            waiter.wait (kLongestSleepMs);
    }
}
