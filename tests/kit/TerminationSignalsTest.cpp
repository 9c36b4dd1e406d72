/*
 * Raises SIGTERM and SIGHUP at the test process while a TerminationSignals object lives, and
 * counts the requests that reach its callback once the message loop is pumped. Both signal actions
 * are read before the object exists and compared again after its scope ends.
 */
#include "tests/kit/KitTestSupport.h"

#include "kit/TerminationSignals.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

using namespace zapling::test;

namespace
{
struct sigaction actionFor (int signalNumber)
{
    // The struct keyword is needed because a function has the same name. With a null new action,
    // the call only reads the current one.
    struct sigaction action {};
    ::sigaction (signalNumber, nullptr, &action);
    return action;
}
} // namespace

TEST (TerminationSignals, SigtermAndSighupAskToQuitOnTheMessageThreadInsteadOfEndingTheProgram)
{
    const auto termBefore = actionFor (SIGTERM);
    const auto hupBefore = actionFor (SIGHUP);
    int requests = 0;
    bool allOnTheMessageThread = true;

    {
        orbel::TerminationSignals signals ([&]
        {
            ++requests;
            allOnTheMessageThread = allOnTheMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        });
        EXPECT_TRUE (orbel::TerminationSignals::isInstalled());

        // Each signal: the program goes on, and the request arrives through the message loop.
        for (const int signalNumber : { SIGTERM, SIGHUP })
        {
            SCOPED_TRACE (signalNumber);
            const int before = requests;
            ASSERT_EQ (::raise (signalNumber), 0);
            // raise() returns after the handler has run, so an unchanged count shows that the
            // callback was left for the message loop.
            EXPECT_EQ (requests, before) << "answered inside the signal handler";
            EXPECT_TRUE (pumpUntil ([&] { return requests > before; }));
        }

        // Several at once, one sent from another thread: answered on the message thread.
        const int before = requests;
        std::thread sender ([] { ::kill (::getpid(), SIGTERM); });
        sender.join();
        for (int i = 0; i < 4; ++i)
            ::raise (SIGHUP);
        // Waits for one more request, not five: pending signals of the same kind can merge.
        EXPECT_TRUE (pumpUntil ([&] { return requests > before; }));
    }

    EXPECT_TRUE (allOnTheMessageThread);
    EXPECT_FALSE (orbel::TerminationSignals::isInstalled());

    // The earlier handlers are back.
    EXPECT_EQ (actionFor (SIGTERM).sa_handler, termBefore.sa_handler);
    EXPECT_EQ (actionFor (SIGHUP).sa_handler, hupBefore.sa_handler);
}
