// Speech as the foundation uses it: the keyword and filter lists at start-up, the speech
// budget that the frame tick lowers, and the queue it flushes.
#pragma once

#include <cstdint>

void LoadSpeechKeywords();
void LoadSpeechFilterLists();
// Sends queued speech lines while the budget allows.
void FlushSpeechQueue();

// The speech budget counter: raised by each line spoken, lowered over time by the frame tick.
extern std::int32_t SpeechCostCounter;
