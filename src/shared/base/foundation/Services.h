// The hub of the services that one layer calls in a manager of a higher layer. Each slot is
// filled at start-up by the layer that builds the manager, and emptied at shut-down; an empty
// slot is answered by the service's null implementation (see each service's accessor, such
// as Gumps() in ui/GumpService.h). Only forward declarations here: the hub includes nothing
// above this layer.
#pragma once

class GumpService;
class MouseService;
class MacroService;
class InputLineService;
class ObjectService;
class WalkService;
class WeatherService;
class MultiPreviewService;
class SendService;
class MediaWorldService;
class WorldServices;
class MapService;
class GameWindowService;
class MessengerService;
class LoginWindowService;
class AppService;
class WorldEventService;

struct Services {
    GumpService* gumps = nullptr;
    MouseService* mouse = nullptr;
    MacroService* macros = nullptr;
    InputLineService* inputLine = nullptr;
    ObjectService* objects = nullptr;
    WalkService* walking = nullptr;
    WeatherService* weather = nullptr;
    MultiPreviewService* multiPreview = nullptr;
    SendService* sends = nullptr;
    MediaWorldService* mediaWorld = nullptr;
    WorldServices* world = nullptr;
    MapService* maps = nullptr;
    GameWindowService* gameWindows = nullptr;
    MessengerService* messenger = nullptr;
    LoginWindowService* loginWindows = nullptr;
    AppService* app = nullptr;
    WorldEventService* worldEvents = nullptr;
};

Services& ServiceHub();
// Empties every slot: each service falls back to its null implementation.
void ClearServiceHub();
