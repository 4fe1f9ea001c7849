#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "kab/flow/CEventQueue.h"
#include "support/StreamRig.h"

// Reads the next unread event, as a pass takes its due events; false when
// none is left.
static bool ReadNext(CEventQueue& queue)
{
    CEvent event;
    return queue.TakeDue(INT32_MAX, &event, 1) == 1;
}

// The unread events that one event makes void go, as when a batch of that one
// event is committed.
static int DropReplacedByOne(CEventQueue& queue, const CEvent& event)
{
    CEventQueue newer;
    newer.Insert(event);
    return queue.DropReplacedBy(newer);
}

static std::vector<int> DrainTags(CEventQueue& queue)
{
    std::vector<int> vTags;
    CEvent event;
    while (queue.Peek(event))
    {
        vTags.push_back(event.iValue);
        ReadNext(queue);
    }
    return vTags;
}

static CEvent Tagged(int iDelta, int iTag)
{
    return MakeEvent(iDelta, 0, 0, et_setValue, 0.0f, iTag);
}

TEST(Event, IsTenWordsInTheFixedOrder)
{
    EXPECT_EQ(sizeof(CEvent), 40u);
    EXPECT_EQ(offsetof(CEvent, iDelta), 0u);
    EXPECT_EQ(offsetof(CEvent, etType), 12u);
    EXPECT_EQ(offsetof(CEvent, fValue), 20u);
    EXPECT_EQ(offsetof(CEvent, iExtra2), 36u);
}

TEST(EventQueue, SortsByOffsetAndKeepsInsertionOrderForEqualOffsets)
{
    CEventQueue queue;
    queue.Insert(Tagged(10, 1));
    queue.Insert(Tagged(5, 2));
    queue.Insert(Tagged(10, 3));
    queue.Insert(Tagged(5, 4));
    queue.Insert(Tagged(-3, 5));
    queue.Insert(Tagged(7, 6));
    EXPECT_EQ(DrainTags(queue), (std::vector<int>{5, 2, 4, 6, 1, 3}));
    CEvent event;
    EXPECT_FALSE(queue.Peek(event));
    EXPECT_FALSE(ReadNext(queue));
}

// Taken a few at a time, as a pass does: in order, never more than asked,
// and never one that is not due yet, which stays unread.
TEST(EventQueue, TakeDueTakesTheDueEventsInOrderAtMostAsManyAsAsked)
{
    CEventQueue queue;
    for (int iTag = 0; iTag < 7; ++iTag)
        queue.Insert(Tagged(iTag < 5 ? 3 * (iTag % 2) : 9, iTag));
    CEvent rgTaken[3];
    std::vector<int> vTaken;
    for (int cTaken = 3; cTaken == 3;)
    {
        cTaken = queue.TakeDue(4, rgTaken, 3);
        for (int i = 0; i < cTaken; ++i)
            vTaken.push_back(rgTaken[i].iValue);
    }
    EXPECT_EQ(vTaken, (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(queue.TakeDue(8, rgTaken, 3), 0);
    EXPECT_EQ(DrainTags(queue), (std::vector<int>{5, 6}));
}

TEST(EventQueue, NewEventsNeverLandAmongReadOnes)
{
    CEventQueue queue;
    queue.Insert(Tagged(10, 1));
    queue.Insert(Tagged(20, 2));
    ReadNext(queue);
    queue.Insert(Tagged(0, 3));
    EXPECT_EQ(DrainTags(queue), (std::vector<int>{3, 2}));
}

TEST(EventQueue, CompactDropsReadEventsAndRetimeMovesOnlyLaterOnes)
{
    CEventQueue queue;
    queue.Insert(Tagged(100, 1));
    queue.Insert(Tagged(256, 2));
    queue.Insert(Tagged(300, 3));
    ReadNext(queue);
    queue.Compact();
    queue.Insert(Tagged(-5, 4));
    queue.Retime(256);
    std::vector<int> vDeltas;
    CEvent event;
    while (queue.Peek(event))
    {
        vDeltas.push_back(event.iDelta);
        ReadNext(queue);
    }
    EXPECT_EQ(vDeltas, (std::vector<int>{-5, 0, 44}));
}

TEST(EventQueue, ReservedRoomIsNoLimit)
{
    CEventQueue queue;
    for (int i = 0; i < 1000; ++i)
        queue.Insert(Tagged(1000 - i, i));
    std::vector<int> vTags = DrainTags(queue);
    ASSERT_EQ(vTags.size(), 1000u);
    EXPECT_EQ(vTags.front(), 999);
    EXPECT_EQ(vTags.back(), 0);
}

// Chain ids in a connection are denormal bit patterns: a thread that flushes
// denormals must carry them through unchanged.
TEST(EventQueue, SourceChainBitsSurviveAThreadThatFlushesDenormals)
{
    std::vector<int> vRead;
    std::thread worker([&vRead] {
        _mm_setcsr(_mm_getcsr() | 0x8040);
        CEventQueue queue;
        for (int iChain : {0, 2, 3, 5, 10, -1})
        {
            CEvent event{};
            event.SetSourceChain(iChain);
            CEvent copy = event;
            queue.Insert(copy);
        }
        CEvent event;
        while (queue.Peek(event))
        {
            vRead.push_back(event.GetSourceChain());
            ReadNext(queue);
        }
    });
    worker.join();
    EXPECT_EQ(vRead, (std::vector<int>{0, 2, 3, 5, 10, -1}));
}

// An event voids the unread events it would overwrite at the same sample: the
// same type, target and voice, and for a connection the same input; any other
// difference keeps them, and events already read stay.
TEST(EventQueue, AnEventDropsOnlyUnreadEventsOfTheSameKind)
{
    const CEvent kNew = MakeEvent(4, ct_post, 7, et_setValue, 0.5f, 100);
    struct Case
    {
        const char* szName;
        CEvent queued;
        bool bDropped;
    };
    auto changed = [&kNew](auto fnChange) {
        CEvent event = kNew;
        event.iValue = 1;
        fnChange(event);
        return event;
    };
    const Case krgCases[] = {
        {"same kind, other value", changed([](CEvent& e) { e.fValue = 0.25f; }), true},
        {"other offset", changed([](CEvent& e) { e.iDelta = 5; }), false},
        {"other type", changed([](CEvent& e) { e.etType = et_setSlewUpTime; }), false},
        {"other module", changed([](CEvent& e) { e.iModule = 8; }), false},
        {"other chain", changed([](CEvent& e) { e.iChain = ct_pre; }), false},
        {"other voice", changed([](CEvent& e) { e.iVoice = 3; }), false},
    };
    for (const Case& c : krgCases)
    {
        CEventQueue queue;
        queue.Insert(Tagged(0, 1));
        ReadNext(queue);
        queue.Insert(c.queued);
        EXPECT_EQ(DropReplacedByOne(queue, kNew), c.bDropped ? 1 : 0) << c.szName;
        EXPECT_EQ(queue.GetUnreadCount(), c.bDropped ? 0 : 1) << c.szName;
    }

    // Events moved to an earlier offset are found at their new one.
    {
        CEventQueue queue;
        CEvent later = kNew;
        later.iDelta = 10;
        queue.Insert(later);
        queue.Retime(6);
        EXPECT_EQ(DropReplacedByOne(queue, kNew), 1);
    }

    // A connection replaces the one into the same input only.
    CEventQueue queue;
    CEvent connect = MakeEvent(0, ct_post, 7, et_connect);
    for (int iInput : {0, 1, 0})
    {
        connect.iExtra1 = iInput;
        queue.Insert(connect);
    }
    connect.iExtra1 = 0;
    EXPECT_EQ(DropReplacedByOne(queue, connect), 2);
    ASSERT_EQ(queue.GetUnreadCount(), 1);
    CEvent kept;
    ASSERT_TRUE(queue.Peek(kept));
    EXPECT_EQ(kept.iExtra1, 1);
}

namespace
{
// A queue's events as a script builds it: some inserted and read, then the
// unread ones, in the order they were inserted.
struct QueueScript
{
    std::vector<CEvent> vRead;
    std::vector<CEvent> vUnread;
    bool bCompact = false;
};

void Build(CEventQueue& queue, const QueueScript& script)
{
    for (const CEvent& event : script.vRead)
        queue.Insert(event);
    for (size_t i = 0; i < script.vRead.size(); ++i)
        ReadNext(queue);
    if (script.bCompact)
        queue.Compact();
    for (const CEvent& event : script.vUnread)
        queue.Insert(event);
}

std::vector<CEvent> Drain(CEventQueue& queue)
{
    std::vector<CEvent> vEvents;
    CEvent event;
    while (queue.Peek(event))
    {
        vEvents.push_back(event);
        ReadNext(queue);
    }
    return vEvents;
}

bool SameEvents(const std::vector<CEvent>& vA, const std::vector<CEvent>& vB)
{
    return vA.size() == vB.size() && (vA.empty() || std::memcmp(vA.data(), vB.data(), vA.size() * sizeof(CEvent)) == 0);
}
}

// A committed batch voids the queued events it replaces and then moves in, as
// the batch's events would one by one: a batch of each newer event alone, then
// Insert for each. Random queues of few kinds and offsets, so that events
// replace each other, the smaller side varies and the batch sometimes starts
// before the queue's last offset or finds nothing unread there (then the
// batch's storage changes hands, with any events the batch had read);
// afterwards the queue finds what it holds, and places later events among
// the unread ones only.
TEST(EventQueue, ABatchMovesInAsItsEventsWouldOneByOne)
{
    std::mt19937 random(7);
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int iTag = 0;
    auto makeEvent = [&](int iDeltaFrom) {
        CEvent event = MakeEvent(iDeltaFrom + pick(3), pick(2) == 0 ? ct_pre : ct_post, 1 + pick(3),
                                 pick(3) == 0 ? et_connect : et_setValue, 0.0f, ++iTag);
        event.iExtra1 = pick(2);
        return event;
    };
    int cAppended = 0;
    int cInterleaved = 0;
    int cIntoNoneUnread = 0;
    int cDropped = 0;
    for (int iCase = 0; iCase < 400; ++iCase)
    {
        QueueScript older;
        for (int i = pick(4); i > 0; --i)
            older.vRead.push_back(makeEvent(0));
        older.bCompact = pick(2) == 0;
        for (int i = pick(7); i > 0; --i)
            older.vUnread.push_back(makeEvent(pick(2)));
        QueueScript newer;
        for (int i = pick(3); i > 0; --i)
            newer.vRead.push_back(makeEvent(0));
        for (int i = pick(13); i > 0; --i)
            newer.vUnread.push_back(makeEvent(pick(3)));
        std::vector<CEvent> vProbes;
        for (int i = 0; i < 6; ++i)
            vProbes.push_back(makeEvent(0));

        CEventQueue batched;
        CEventQueue batch;
        Build(batched, older);
        Build(batch, newer);
        CEventQueue plain;
        CEventQueue plainBatch;
        Build(plain, older);
        Build(plainBatch, newer);
        const std::vector<CEvent> vNewer = Drain(plainBatch);
        if (!vNewer.empty() && !older.vUnread.empty())
        {
            std::vector<CEvent> vOlder = older.vUnread;
            std::stable_sort(vOlder.begin(), vOlder.end(),
                             [](const CEvent& a, const CEvent& b) { return a.iDelta < b.iDelta; });
            (vNewer.front().iDelta >= vOlder.back().iDelta ? cAppended : cInterleaved) += 1;
        }
        cIntoNoneUnread += !vNewer.empty() && older.vUnread.empty() ? 1 : 0;

        int cPlainDropped = 0;
        for (const CEvent& event : vNewer)
            cPlainDropped += DropReplacedByOne(plain, event);
        EXPECT_EQ(batched.DropReplacedBy(batch), cPlainDropped) << iCase;
        cDropped += cPlainDropped;
        batch.MoveUnreadTo(batched);
        for (const CEvent& event : vNewer)
            plain.Insert(event);
        EXPECT_EQ(batch.GetUnreadCount(), 0) << iCase;
        const CEvent later = makeEvent(pick(3));
        batched.Insert(later);
        plain.Insert(later);
        batch.Insert(later);
        EXPECT_TRUE(SameEvents(Drain(batch), {later})) << iCase;
        for (const CEvent& probe : vProbes)
            EXPECT_EQ(DropReplacedByOne(batched, probe), DropReplacedByOne(plain, probe)) << iCase;
        EXPECT_TRUE(SameEvents(Drain(batched), Drain(plain))) << iCase;
    }
    // The cases reach both ways of moving and of dropping.
    EXPECT_GT(cAppended, 20);
    EXPECT_GT(cInterleaved, 20);
    EXPECT_GT(cIntoNoneUnread, 20);
    EXPECT_GT(cDropped, 50);
}
