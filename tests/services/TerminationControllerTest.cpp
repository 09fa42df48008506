/*
 * Tests a controller that asks each registered closer in turn whether its document may close
 * before the application quits. With no closers it answers Now. Otherwise it answers Later and
 * signals true once all closers agree, or false at the first refusal. Replies may come later, and
 * a closer removed during the round is skipped. The fake document counts how often it is asked and
 * either replies at once or keeps the reply callback.
 */
#include "services/TerminationController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace tessivar;

namespace {

// A document stand-in: answers at once, or keeps the reply for the test to give later.
struct FakeDocument {
    enum class Answer { Close, Refuse, Later };
    Answer answer = Answer::Close;
    int asked = 0;
    std::function<void(bool)> pendingReply;

    TerminationController::Closer closer()
    {
        return [this](std::function<void(bool)> reply) {
            ++asked;
            // With Later, the reply is stored so that the test can call it afterwards.
            if (answer == Answer::Later)
                pendingReply = std::move(reply);
            else
                reply(answer == Answer::Close);
        };
    }
};

class TerminationControllerTest : public ::testing::Test {
protected:
    TerminationController controller;
    // The spy records the boolean the controller finally gives for the quit request.
    QSignalSpy replies{&controller, &TerminationController::replyToApplicationShouldTerminate};
    FakeDocument first, second, third;

    void addAll()
    {
        for (FakeDocument *doc : {&first, &second, &third})
            controller.addCloser(doc->closer());
    }
};

TEST_F(TerminationControllerTest, NoDocumentsQuitsNow)
{
    EXPECT_EQ(controller.applicationShouldTerminate(), TerminateReply::Now);
    // An immediate Now emits no reply signal.
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(TerminationControllerTest, RefusalStopsTheRoundAndCancelsTheQuit)
{
    addAll();
    second.answer = FakeDocument::Answer::Refuse;
    // The call returns Later even though every answer is given at once. The outcome arrives
    // through the signal instead.
    EXPECT_EQ(controller.applicationShouldTerminate(), TerminateReply::Later);
    ASSERT_EQ(replies.count(), 1);
    EXPECT_FALSE(replies.last().first().toBool());
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    EXPECT_EQ(third.asked, 0) << "documents after a refusal stay open and are not asked";
    EXPECT_FALSE(controller.isTerminationPending());

    // The next quit asks again; now everyone agrees.
    second.answer = FakeDocument::Answer::Close;
    // A new round asks from the start, so third is asked for the first time once second agrees.
    controller.applicationShouldTerminate();
    ASSERT_EQ(replies.count(), 2);
    EXPECT_TRUE(replies.last().first().toBool());
    EXPECT_EQ(third.asked, 1);
}

TEST_F(TerminationControllerTest, LaterAnswersKeepTheQuitPending)
{
    addAll();
    second.answer = FakeDocument::Answer::Later;
    EXPECT_EQ(controller.applicationShouldTerminate(), TerminateReply::Later);
    EXPECT_TRUE(replies.isEmpty());
    EXPECT_TRUE(controller.isTerminationPending());
    // A second quit while the first waits does not ask anyone twice.
    EXPECT_EQ(controller.applicationShouldTerminate(), TerminateReply::Later);
    EXPECT_EQ(first.asked, 1);

    ASSERT_TRUE(second.pendingReply);
    second.pendingReply(true);
    // Only the first reply counts. The round then moves on to third and ends with true.
    second.pendingReply(false);  // a repeated answer is ignored
    ASSERT_EQ(replies.count(), 1);
    EXPECT_TRUE(replies.last().first().toBool());
    EXPECT_EQ(third.asked, 1);
}

TEST_F(TerminationControllerTest, DocumentClosedDuringTheRoundIsNotAsked)
{
    first.answer = FakeDocument::Answer::Later;
    controller.addCloser(first.closer());
    // The id that addCloser returns is what removeCloser takes.
    const int secondId = controller.addCloser(second.closer());
    controller.addCloser(third.closer());
    controller.applicationShouldTerminate();
    controller.removeCloser(secondId);  // e.g. the user closed that window meanwhile
    // When first's reply arrives, the round skips the removed second closer and asks third.
    first.pendingReply(true);
    EXPECT_EQ(second.asked, 0);
    EXPECT_EQ(third.asked, 1);
    ASSERT_EQ(replies.count(), 1);
    EXPECT_TRUE(replies.last().first().toBool());
}

} // namespace
