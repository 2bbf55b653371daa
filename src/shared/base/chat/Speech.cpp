// Speech's first form: no keyword or filter lists and no queue yet.
#include "shared/base/chat/Speech.h"

std::int32_t SpeechCostCounter = 0;

void LoadSpeechKeywords() {}
void LoadSpeechFilterLists() {}
void FlushSpeechQueue() {}
