// The list of resets, from the highest layer down, so that nothing reset early is filled
// again by a later reset.
#include "shared/base/app/StateReset.h"
#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/Speech.h"

#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/gumps/SkillTables.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/config.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapManager.h"

namespace {

// Puts the program's shared state back to its start by walking a fixed table of named reset
// functions. ResetAllState calls the entries one after another on the calling thread, so the
// position of a row in the table is the only thing that decides when its reset runs. A reset takes
// no arguments and reports no result.
struct StateReset {
    const char* what;
    void (*reset)();
};

// A new row belongs above the state it depends on: the packet handlers go before the connections,
// and the option tables before the config. The pointers are called without a check, so no row may
// hold null.
const StateReset kStateResets[] = {
    {"service hub", ClearServiceHub},
    {"help queue", ResetHelpQueue},
    {"packet handlers", ResetPacketHandlers},
    {"MapManager", MapManager::shutdown},
    {"world state of the handlers", ResetWorldState},
    {"object handler state", ResetObjectHandlerData},
    {"skill tables", ResetSkillTables},
    {"DrawManager", DrawManager::shutdown},
    {"GraphicManager", GraphicManager::shutdown},
    {"party", ResetParty},
    {"connections", Connections::shutdown},
    {"target request", ResetPendingTarget},
    {"messenger stores", ResetMessengerStores},
    {"staff chat protocol", ResetStaffChatState},
    {"staff chat", GMSLink::shutdown},
    {"login link", ResetLoginLink},
    {"login state", ResetLoginState},
    {"HueManager", HueManager::shutdown},  // the notoriety hues back at their start
    {"option tables", ResetConfigOptions},
    {"config run marks", ResetConfigRunMarks},
    {"config", ResetConfig},
    {"exiting flag", ClearExitingFlag},
    {"speech budget, queue, keywords and lists", ResetSpeechState},
};

}  // namespace

void ResetAllState() {
    // There is no early exit: a reset that throws would leave the rows below it undone. The speech
    // state goes last, after the config and the exiting flag.
    for (const StateReset& step : kStateResets) step.reset();
}
