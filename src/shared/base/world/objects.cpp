// The world objects: construction and release, the world lists, placing and removing,
// containers and layers, names, barks and the per-class rules.
#include "shared/base/world/objects.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/Clock.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/world/CBigMobComponent.h"
#include "shared/base/world/CMultiCompList.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/ObjLink.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/obj_mem.h"

namespace {

ObjectWorldLists g_lists;
CPlayerMobile* g_player = nullptr;
std::int32_t g_liveMobiles = 0;
ObjectHooks g_hooks;
// True only while DeleteAllBarks closes gumps, so code reached from CloseGump can tell that the
// speaker itself is giving up its barks.
bool g_barkOwnerGoing = false;
bool g_drawingPiece = false;
// Starts at 1 and drops to 0 when GetNotoriety meets a value of 100 or more. Callers get it by
// reference and can write it.
std::uint8_t g_notorietyValid = 1;

// Parent chains come from server records; a walk never takes more steps than this.
constexpr std::int32_t kMaxParentChain = 4096;

bool InRangeInclusive(std::int32_t v, std::int32_t from, std::int32_t to) {
    return v >= from && v <= to;
}

// Unlinks an object from its neighbours in the placed-list links, whichever list they form
// (the placed-object list or a container's contents).
void UnlinkPlacedLinks(CObj& object) {
    // A container's head pointer is not touched here, so RemoveFromWorldAs moves m_contents on
    // before it calls this.
    ListLinks<CObj>& links = object.m_placedLinks;
    if (links.prev != nullptr) links.prev->m_placedLinks.next = links.next;
    if (links.next != nullptr) links.next->m_placedLinks.prev = links.prev;
    links = {};
}

}  // namespace

ObjectWorldLists& WorldLists() {
    return g_lists;
}
CPlayerMobile* ThePlayer() {
    return g_player;
}
void SetThePlayer(CPlayerMobile* player) {
    // The player pointer is held here and in the world state, together with a copy of the view
    // range. All three change here so they agree; without a player the range is 18.
    g_player = player;
    World().player = player;
    World().playerViewRange = player != nullptr ? player->m_viewRange : 18;
}
std::int32_t LiveMobileCount() {
    return g_liveMobiles;
}
void AdjustLiveMobileCount(std::int32_t delta) {
    g_liveMobiles += delta;
}
ObjectHooks& TheObjectHooks() {
    return g_hooks;
}
bool BarkOwnerGoing() {
    return g_barkOwnerGoing;
}
bool DrawingBigMobPiece() {
    return g_drawingPiece;
}
void SetDrawingBigMobPiece(bool on) {
    g_drawingPiece = on;
}
std::uint8_t& NotorietyValidByte() {
    return g_notorietyValid;
}

CItem* AsItem(CObj* object) {
    // The type is asked before the cast, so null or an object of another kind gives null. The
    // other As functions follow the same rule.
    return object != nullptr && object->IsDynamic() ? static_cast<CItem*>(object) : nullptr;
}
CContainerObj* AsContainer(CObj* object) {
    return object != nullptr && object->IsContainer() ? static_cast<CContainerObj*>(object) : nullptr;
}
CMobile* AsMobile(CObj* object) {
    return object != nullptr && object->IsMobile() ? static_cast<CMobile*>(object) : nullptr;
}
CMobile* AsMobile(CDrawItem* item) {
    return item != nullptr && item->IsMobile() ? static_cast<CMobile*>(item) : nullptr;
}
CObj* AsObject(CDrawItem* item) {
    return item != nullptr && item->IsObject() ? static_cast<CObj*>(item) : nullptr;
}

// ---- tile and graphic tests ----------------------------------------------------------------

std::string GetTileName(std::int32_t tile, bool plural) {
    // Names may hold a "%plural/singular%" part. "loa%ves/f%" gives "loaves" as plural and "loaf"
    // as singular; "coin%s%" has no slash, so the "s" shows only in the plural.
    const StaticTileData& record = StaticTileAt(tile);
    std::string text;
    if (!plural) {
        // The article is two flag bits: one alone means "a", the other "an", both together "the".
        // A plural name gets no article.
        switch (record.flags & StaticFlag::ArticleMask) {
            case StaticFlag::ArticleA:
                text = "a ";
                break;
            case StaticFlag::ArticleAn:
                text = "an ";
                break;
            case StaticFlag::ArticleMask:
                text = "the ";
                break;
            default:
                break;
        }
    }
    // The name holds at most 20 bytes and need not be terminated.
    const auto* begin = record.name.data();
    // The search is bounded by the field length, so a name that fills all 20 bytes is not read
    // past its end.
    const auto* end = std::find(begin, begin + kTileNameLength, '\0');
    for (const char* p = begin; p < end; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        const char* close = std::find(p + 1, end, '%');
        if (close == end) {
            // A lone percent sign is a plain character.
            text += *p;
            continue;
        }
        const char* slash = std::find(p + 1, close, '/');
        if (plural)
            text.append(p + 1, slash);
        else if (slash != close)
            text.append(slash + 1, close);
        // The walk resumes after the closing percent sign, because the loop's own step moves past
        // it.
        p = close;
    }
    return text;
}

bool IsFleshTile(std::int32_t graphic) {
    return graphic == 6941 || graphic == 6942 || InRangeInclusive(graphic, 7389, 7408) ||
           InRangeInclusive(graphic, 7583, 7588) || InRangeInclusive(graphic, 7597, 7602);
}

bool IsBloodTile(std::int32_t graphic) {
    // These two tests quickly reject graphics outside 3616 to 4731 and 7367 to 7582. The exact
    // ranges follow, so a new range outside those spans needs these limits widened too.
    if (graphic < 3616 || graphic > 7582) return false;
    if (graphic > 4731 && graphic < 7367) return false;
    return graphic == 3616 || graphic == 3618 || graphic == 3619 || InRangeInclusive(graphic, 4379, 4385) ||
           InRangeInclusive(graphic, 4622, 4630) || InRangeInclusive(graphic, 4650, 4656) ||
           InRangeInclusive(graphic, 4677, 4685) || InRangeInclusive(graphic, 4702, 4705) ||
           InRangeInclusive(graphic, 4719, 4722) || InRangeInclusive(graphic, 4728, 4731) ||
           InRangeInclusive(graphic, 7367, 7388) || (graphic > 7408 && graphic < 7443) ||
           InRangeInclusive(graphic, 7570, 7582);
}

bool IsSpellScroll(std::int32_t graphic) {
    // The second range starts after 7980, so it covers 7981 to 8044.
    return InRangeInclusive(graphic, 3827, 3833) || (graphic > 7980 && graphic <= 8044);
}

bool IsCoinGraphic(std::int32_t graphic) {
    return graphic == 654 || graphic == 3821 || graphic == 3824;
}

bool IsLightSourceGraphic(std::int32_t graphic) {
    return InRangeInclusive(graphic, 15874, 15883) || InRangeInclusive(graphic, 14612, 14633);
}

std::uint16_t ValidateHue(std::uint16_t hue) {
    // The low 14 bits are the hue number and the top two bits are flags. Number 0 keeps only the
    // top bit, and a number of 3000 or more becomes 1 with both flags kept: 0x8BB8 holds number
    // 3000 and gives 0x8001.
    const std::uint16_t number = hue & 0x3FFF;
    if (number == 0) return hue & 0x8000;
    if (number < 3000) return hue;
    return static_cast<std::uint16_t>((hue & 0xC000) | 1);
}

std::uint16_t RemapDisplayGraphic(std::uint16_t graphic) {
    const CDefTable* table = DefManager::GetTable(DefManager::kArtDef);
    if (table == nullptr) return graphic;
    // The art table is keyed with items starting at 0x4000, so graphic 0x10 is looked up as
    // 0x4010. The mask at the end takes that base off the result again.
    const std::uint32_t key = std::uint32_t{graphic} + 0x4000;
    if (table->Find(key) == nullptr) return graphic;
    return static_cast<std::uint16_t>(table->Remap(key, 0) & 0x3FFF);
}

std::int32_t RemapHue(std::uint16_t graphic) {
    const CDefTable* table = DefManager::GetTable(DefManager::kArtDef);
    // A result of -1 means there is no table or no entry, which keeps it apart from an entry whose
    // hue is 0.
    if (table == nullptr) return -1;
    const CDefEntry* entry = table->Find(std::uint32_t{graphic} + 0x4000);
    return entry != nullptr ? entry->hue : -1;
}

void JoinLightListIfSource(CObj& object) {
    // The flag keeps an object from being linked twice when it is placed or equipped again while
    // still in the light list.
    if (object.m_inLightList) return;
    if (!(object.GetTileFlags() & StaticFlag::LightSource) && !IsLightSourceGraphic(object.m_graphic)) return;
    g_lists.lights.PushFront(&object);
    object.m_inLightList = 1;
    WorldSide().LightListChanged();
}

std::int32_t GetTopZAt(std::int32_t x, std::int32_t y) {
    std::int32_t top = 0;
    // The ground height is the mean of two neighbouring cells, so altitudes 10 and 5 give 7. In
    // cave mode, or without the hook, the search starts from 0.
    if (!World().caveMode && g_hooks.landZ) top = (g_hooks.landZ(x + 1, y) + g_hooks.landZ(x, y + 1)) / 2;
    for (CObj* o = g_lists.placed.Front(); o != nullptr; o = o->m_placedLinks.next) {
        // Culled objects do not count, so what is hidden from view does not raise the top.
        if (o->m_x != x || o->m_y != y || o->IsCulled()) continue;
        top = std::max<std::int32_t>(top, o->m_z + StaticTileAt(o->m_graphic + o->m_increment).height);
    }
    // A top of -127 is reported as 0.
    return top == -127 ? 0 : top;
}

CObj* FindObjectSpanningZ(std::int32_t x, std::int32_t y, std::int32_t z) {
    // The span includes the object's z and excludes its top: z 5 with height 10 covers 5 to 14,
    // and an object of height 0 covers nothing. PlaceAt links at the front, so of several matches
    // the one placed last wins.
    for (CObj* o = g_lists.placed.Front(); o != nullptr; o = o->m_placedLinks.next)
        if (o->m_x == x && o->m_y == y && o->m_z <= z && z < o->m_z + o->GetHeight()) return o;
    return nullptr;
}

void SetStatusFlags(CObj* object, std::uint8_t flags) {
    CItem* item = AsItem(object);
    if (item == nullptr) return;
    if (CMobile* mobile = AsMobile(object)) {
        // The new flags are compared with the old ones, so m_statusFlags may be written only after
        // this block. Gumps close only on the change to hidden, and not for the player.
        const bool newlyHidden = (flags & StatusFlag::Hidden) && !(item->m_statusFlags & StatusFlag::Hidden);
        if (newlyHidden && !mobile->IsPlayer()) WorldSide().CloseGumpsOf(*mobile);
        // A ghost is kept out of war mode even when the flag asks for it, though the raw flags are
        // still stored below.
        mobile->m_warMode = (flags & StatusFlag::WarMode) && !mobile->IsGhost() ? 1 : 0;
    }
    item->m_statusFlags = flags;
}

// ---- CObj ----------------------------------------------------------------------------------

CObj::CObj() {
    if (m_validationCode != MemoryManager::VALID_OBJECT_BIT_PATTERN)
        QZReport::error(
            "CObj::CObj: either pointer 'this' is not valid, or the data it points to is not valid. the "
            "program may crash!\n");
}

CObj::~CObj() {
    // A pooled element on the free list was torn down when it was released. The pool's destructor
    // sets the same flag on the elements still in use, so at exit they skip this too.
    if (!m_pooledFree) TeardownObject();
}

void CObj::TeardownObject() {
    // During exit the world removal and the closing of barks are left out, while the unlinking
    // below still runs.
    if (!IsExiting()) {
        // The removal runs without the item rule: an item has already left its parent in
        // TeardownItem, which runs before this.
        if (IsPlaced()) CObj::RemoveFromWorldAs(false);
        DeleteAllBarks();
        if (IsMultiComp()) g_lists.multiComponents.Remove(this);
    }
    // Whatever happened before, the object is in no list once it is released; where a light
    // source lit goes dark.
    if (m_inLightList && m_linked) DirtyLightArea(*this);
    // The qualified call uses the base class's unlinking, because this also runs from the CObj
    // destructor, when the derived parts are gone.
    if (m_linked) CDrawItem::RemoveFromDrawList();
    g_lists.multiComponents.Remove(this);
    g_lists.animated.Remove(this);
    g_lists.foliage.Remove(this);
    if (g_lists.lights.Contains(this)) {
        g_lists.lights.Remove(this);
        WorldSide().LightListChanged();
    }
    m_inLightList = 0;
    // The placed links also serve as a container's content links, so the object is taken from the
    // placed list only when it really is on the ground.
    if (m_onGround) g_lists.placed.Remove(this);
    m_onGround = false;
    m_barks.clear();
}

void CObj::ResetObjectFields() {
    m_graphic = m_displayGraphic = 0;
    m_increment = 0;
    m_amount = m_hue = m_drawHue = 0;
    // The links are cleared without telling the neighbours. The object must therefore be out of
    // every list first, which is why Release tears down before it resets.
    m_placedLinks = m_lightLinks = m_animatedLinks = m_foliageLinks = m_multiCompLinks = {};
    m_barks.clear();
    m_notPlaced = 1;
    m_inLightList = 0;
    m_direction = 0;
    m_inWorld = 1;
    m_hiddenFoliage = 0;
    m_objectFlags = 0;
    m_onGround = false;
    m_x = m_y = -1;
    m_z = 0;
    m_left = m_top = m_right = m_bottom = 0;
    nextDraw = prevDraw = nullptr;
    m_linked = 0;
}

void CObj::Release() {
    // The order matters: teardown still needs the links and position, the reset wipes them, and
    // the free flag and cleared marker are set before the pool can hand the object out again.
    TeardownObject();
    ResetObjectFields();
    m_pooledFree = true;
    m_validationCode = 0;
    StaticObjectPool().Give(this);
}

void CObj::SetMultiComp(bool on) {
    if (on)
        m_objectFlags |= 1;
    else
        m_objectFlags &= ~1u;
}

void CObj::SetGraphic(std::uint16_t graphic) {
    // The base graphic keeps 14 bits, and the art table may replace what is shown. Tile data is
    // looked up by m_graphic, pictures by m_displayGraphic.
    m_graphic = graphic & 0x3FFF;
    m_displayGraphic = RemapDisplayGraphic(m_graphic);
}

void CObj::UpdateDrawHue() {
    // The object's own hue wins over the art table's. With neither, RemapHue answers -1 and the
    // draw hue becomes 0.
    if (m_hue != 0) {
        m_drawHue = m_hue;
        return;
    }
    const std::int32_t remapped = RemapHue(m_graphic);
    m_drawHue = remapped >= 0 ? static_cast<std::uint16_t>(remapped) : m_hue;
}

std::uint32_t CObj::GetTileFlags() const {
    // Flags, height and light belong to the graphic plus its increment, so an animated object can
    // change them from frame to frame.
    return StaticTileFlags(m_graphic + m_increment);
}

std::int32_t CObj::GetHeight() const {
    return StaticTileAt(m_graphic + m_increment).height;
}

std::int32_t CObj::GetTileLight() const {
    return StaticTileAt(m_graphic + m_increment).light;
}

std::int32_t CObj::GetSurfaceZ() const {
    const std::int32_t height = GetHeight();
    // The surface of a bridge tile is at half its height: z 10 with height 5 gives 12 for a bridge
    // and 15 for any other tile.
    return (GetTileFlags() & StaticFlag::Bridge) ? m_z + height / 2 : m_z + height;
}

bool CObj::IsCoin() const {
    return IsCoinGraphic(m_graphic);
}

bool CObj::IsDrawnDoubled() const {
    // Coins are left out because ArtId shows their amount with a different pile picture.
    return (GetTileFlags() & StaticFlag::Stackable) && !IsCoin() && m_amount > 1;
}

std::int32_t CObj::ArtId() const {
    // An id of -1 makes GetArt return an empty art item. For coins the amount picks the picture:
    // up to 1 the base art, 2 to 5 the next one, 6 and above the one after.
    if (m_displayGraphic > 0x4000) return -1;
    const auto base = static_cast<std::int32_t>(kItemArtBase);
    // Coins show the pile of their amount, whatever the increment.
    if (IsCoin()) return m_displayGraphic + base + (m_amount <= 1 ? 0 : m_amount <= 5 ? 1 : 2);
    return m_displayGraphic + m_increment + base;
}

ArtItem CObj::GetArt() const {
    const std::int32_t id = ArtId();
    return id >= 0 ? GetArtItem(static_cast<std::uint32_t>(id)) : ArtItem{};
}

void CObj::GetScreenAnchor(std::int32_t& x, std::int32_t& y) const {
    x = (m_left + m_right) >> 1;
    y = (m_top + m_bottom) >> 1;
}

bool CObj::IsFlesh() const {
    return IsFleshTile(m_graphic + m_increment);
}
bool CObj::IsBlood() const {
    return IsBloodTile(m_graphic + m_increment);
}

const CObj* CObj::Outermost() const {
    const CObj* o = this;
    // An object without a parent is its own outermost. The step limit ends the walk if the parent
    // records form a loop.
    for (std::int32_t i = 0; i < kMaxParentChain && o->Parent() != nullptr; ++i) o = o->Parent();
    return o;
}

bool CObj::IsInside(const CObj* object) const {
    if (object == nullptr) return false;
    // The walk starts at the parent, so an object does not count as inside itself. AddToContainer
    // and EquipOn use this to refuse loops and test for the object itself separately.
    const CObj* o = Parent();
    for (std::int32_t i = 0; i < kMaxParentChain && o != nullptr; ++i, o = o->Parent())
        if (o == object) return true;
    return false;
}

bool CObj::InRange(std::int32_t range, std::int32_t x, std::int32_t y) const {
    const CObj* at = this;
    std::int32_t ax = m_x, ay = m_y;
    // Coordinates of a contained object are places within its container, so the outermost holder's
    // map position is used instead.
    if (IsDynamic() && Parent() != nullptr) {
        at = Outermost();
        ax = at->m_x;
        ay = at->m_y;
    }
    // The player, and so everything the player carries or wears, counts as in range of any point.
    if (at->IsPlayer()) return true;
    if (const CMobile* mobile = at->IsMobile() ? static_cast<const CMobile*>(at) : nullptr;
        mobile != nullptr && mobile->m_queuedSteps > 0) {
        // A walking mobile is judged by the last step in its queue, the place it is heading for,
        // not by the cell it is leaving.
        const QueuedStep& last = mobile->m_steps[static_cast<std::size_t>(mobile->m_queuedSteps - 1)];
        ax = last.x;
        ay = last.y;
    }
    if (at->IsDynamic()) {
        const auto* item = static_cast<const CItem*>(at);
        // The extent of an item with multi components is added, so a large structure is in range
        // before its centre is.
        if (item->m_multiComponents) range += item->m_multiComponents->m_extent;
    }
    // Each axis is tested by itself, so the range is a square: with range 3, an object at (10, 10)
    // reaches (13, 7).
    return std::abs(ax - x) <= range && std::abs(ay - y) <= range;
}

bool CObj::IsCulled() const {
    switch (ObjectCullRule(*this)) {
        case CullAnswer::Culled:
            return true;
        case CullAnswer::Shown:
            return false;
        case CullAnswer::Foliage:
            break;
    }
    // The foliage answer is cached in m_hiddenFoliage and worked out again only while the world
    // asks for it. Outside such a pass the last answer stands.
    if (!World().foliageRecompute) return m_hiddenFoliage != 0;
    m_hiddenFoliage = FoliageHiddenRule(*this) ? 1 : 0;
    return m_hiddenFoliage != 0;
}

void CObj::AddToDrawList() {
    // An object whose in-world flag is 0 is not filed, and if it is still linked it is taken out
    // instead.
    if (!m_inWorld) {
        if (m_linked) RemoveFromDrawList();
        return;
    }
    // The key orders objects within a cell. At z 5 a flat background tile gets 4, a plain flat
    // tile 5, a tile with height 6, and a background tile with height 5.
    std::int32_t key = m_z;
    if (GetTileFlags() & StaticFlag::Background) key -= 1;
    if (GetHeight() > 0) key += 1;
    // Adding the offset to x and taking it from y moves a wide container sideways while x + y, its
    // row on screen, stays the same.
    const std::int32_t offset = IsContainer() ? static_cast<const CContainerObj*>(this)->m_cellOffset : 0;
    FileInCell(key, m_x + offset, m_y - offset);
}

void CObj::PlaceAt(std::int32_t x, std::int32_t y, std::int32_t z) {
    // One place at a time: an object in a container or on a layer leaves it first; one on the
    // ground moves to the front of the placed-object list.
    if (Parent() != nullptr) RemoveFromWorld();
    // The object must leave the list before it is pushed again, or the same links would be in use
    // twice.
    if (m_onGround) g_lists.placed.Remove(this);
    g_lists.placed.PushFront(this);
    m_onGround = true;
    // Positions are stored in 16 bits, so larger values would be cut.
    m_x = static_cast<std::int16_t>(x);
    m_y = static_cast<std::int16_t>(y);
    m_z = static_cast<std::int16_t>(z);
    m_notPlaced = 0;
    AddToDrawList();

    // This looks at the graphic alone, without the increment that animCrap::Update changes, so the
    // current frame does not decide membership.
    if (StaticTileFlags(m_graphic) & StaticFlag::Animated) g_lists.animated.PushFront(this);
    if (GetTileFlags() & StaticFlag::Foliage) {
        g_lists.foliage.PushFront(this);
        // Without the season hook the season is 0, which hides nothing. In seasons 3 and 4 with
        // tree canopies switched off, the foliage leaves only the draw list and stays in the
        // placed and foliage lists.
        const std::int32_t season = g_hooks.season ? g_hooks.season() : 0;
        if ((season == 3 || season == 4) && !Config().treeCanopies && m_graphic != 1 &&
            !InRangeInclusive(m_graphic, 15935, 16108) && m_linked)
            RemoveFromDrawList();
    }
    JoinLightListIfSource(*this);
    if (m_inLightList && m_linked) DirtyLightArea(*this);  // placed or moved: its light too
    if (IsPlayer()) {
        const auto* player = static_cast<const CPlayerMobile*>(this);
        // The player's light joins the overall light on placing, and RemoveFromWorldAs takes the
        // same amount off again. The two must stay paired or the overall light drifts.
        if (player->m_lightLevel != 0) {
            WorldSide().AddOverallLight(player->m_lightLevel);
            WorldSide().RedrawRadar();
            DirtyFullScreen();
        }
    }
}

void CObj::MoveTo(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Removing first runs the full leaving rules, including parent, light and shop updates, before
    // the object appears at its new place.
    if (IsPlaced()) RemoveFromWorld();
    PlaceAt(x, y, z);
}

void CObj::RemoveFromWorld() {
    RemoveFromWorldAs(false);
}

void CObj::RemoveFromWorldAs(bool itemRule) {
    // The cast is valid only when the caller really is an item, which holds because
    // CItem::RemoveFromWorld alone passes true. Plain objects run the list steps and skip the
    // parent, light and gump work.
    CItem* item = itemRule ? static_cast<CItem*>(this) : nullptr;
    // An item with in-world flag 0 is skipped whole. TeardownItem sets the flag to 1 when such an
    // item still has to leave its parent.
    if (item != nullptr && !m_inWorld) return;
    CObj* parent = Parent();
    CMobile* wearer = nullptr;
    CContainerObj* container = nullptr;
    if (parent != nullptr) {
        // A mobile holds objects on its layers and, as a container, in its contents.
        CMobile* mobile = AsMobile(parent);
        // The parent's type does not settle the case, so IsWorn checks the layer slots. An item in
        // a mobile's contents takes the container path.
        if (mobile != nullptr && item != nullptr && item->IsWorn())
            wearer = mobile;
        else
            container = AsContainer(parent);
    }

    // 1. The draw list and the lists of placed objects.
    if (item != nullptr && wearer != nullptr)
        DirtyDrawItem(wearer);
    else if (item != nullptr && container != nullptr && container->IsCorpse())
        DirtyDrawItem(container);
    // The lit area is marked while the object is still linked, because the next steps clear the
    // state this test relies on.
    if (m_inLightList && m_linked) DirtyLightArea(*this);
    if (m_linked) RemoveFromDrawList();
    g_lists.animated.Remove(this);
    // The list is asked as well as the flag, so an object whose flag was lost is still unlinked.
    if (m_inLightList || g_lists.lights.Contains(this)) {
        g_lists.lights.Remove(this);
        m_inLightList = 0;
        WorldSide().LightListChanged();
    }
    g_lists.foliage.Remove(this);

    // 2. The parent.
    const CObj* shopOwner = nullptr;
    if (parent != nullptr && item != nullptr) {
        if (wearer != nullptr) {
            const std::uint8_t layer = item->m_layer;
            // These values undo what EquipOn sets: layers 1 and 2 fill the hands, layer 25 is the
            // mount.
            if (layer == 1 || layer == 2) wearer->m_handsFull = 0;
            if (layer == 25) wearer->m_mounted = 0;
            // The slot is cleared only if it still holds this object, so another item that took
            // the layer is not dropped.
            if (layer < kLayerCount && wearer->m_layers[layer] == this) {
                wearer->m_layers[layer] = nullptr;
                WorldSide().RedrawPaperdolls(*wearer);
            }
        } else if (container != nullptr) {
            // The head must move on before UnlinkPlacedLinks clears this object's links, or the
            // rest of the contents would be lost.
            if (container->m_contents == this) container->m_contents = m_placedLinks.next;
            // Containers with graphic 11000 belong to a shop. The owner is noted here and told
            // further down, once the item is out of the list.
            if (container->m_graphic == 11000) shopOwner = container->Parent();
        }
        item->m_parent = nullptr;
    }

    // 3. Out of the placed-object list, or out of the contents.
    if (m_onGround)
        g_lists.placed.Remove(this);
    else
        UnlinkPlacedLinks(*this);
    m_onGround = false;
    // This has to be read before m_notPlaced is set, because afterwards a ground item can no
    // longer be told from one that was never placed.
    const bool wasGroundItem = item != nullptr && parent == nullptr && IsPlaced();
    m_notPlaced = 1;
    if (shopOwner != nullptr) WorldSide().UpdateShopLists(*shopOwner, item->m_serial, true);
    if (item == nullptr) return;

    // Only an item that stood on the ground gave its level to the overall light, so a contained or
    // worn one takes nothing off.
    if (wasGroundItem && item->m_lightLevel != 0) {
        WorldSide().AddOverallLight(-item->m_lightLevel);
        WorldSide().RedrawRadar();
        DirtyFullScreen();
    }
    if (parent != nullptr && container != nullptr) {
        std::int32_t width = 0, height = 0;
        // Inside a container, x and y are the item's place in the gump, and its picture's size
        // gives the area to redraw. Graphics 13700 to 13729 are measured by gump art instead:
        // 13700 uses gump 2331.
        if (InRangeInclusive(m_graphic, 13700, 13729)) {
            WorldSide().GumpArtSize(m_graphic - 11369, width, height);
        } else {
            const ArtItem art = GetArt();
            width = art.Width();
            height = art.Height();
        }
        WorldSide().RedrawContainerArea(*parent, m_x, m_y, m_x + width, m_y + height);
    }
    const bool keepStatusBar = IsPlayer() || WorldSide().IsPartyMember(item->m_serial);
    // The services hear of it last, when the item has no parent and is in no world list, and are
    // told whether to keep the status bar of the player or a party member.
    WorldSide().ItemLeftWorld(*item, keepStatusBar);
}

void CObj::AddToContainer(CContainerObj* container, std::int32_t x, std::int32_t y, std::int32_t z) {
    CItem* item = AsItem(this);
    if (container == nullptr || item == nullptr) return;
    // Both tests come before any change, so a refused item keeps its old place. Without them a bag
    // put into a bag of its own would form a loop of parents.
    if (container == this || container->IsInside(this)) {
        QZReport::warning(
            "CObj::AddToContainer: an object cannot hold itself; the item stays where it is.\n");
        return;
    }
    if (IsPlaced()) RemoveFromWorld();
    // RemoveFromWorld returns early for an item with in-world flag 0, so the ground list is
    // checked again. Clearing the links below while still listed would leave the neighbours
    // pointing at this object.
    if (m_onGround) g_lists.placed.Remove(this);
    m_onGround = false;
    m_placedLinks = {};
    m_x = static_cast<std::int16_t>(x);
    m_y = static_cast<std::int16_t>(y);
    m_z = static_cast<std::int16_t>(z);

    // The item goes before the first item `before` accepts, or at the end; without a rule, at
    // the front.
    auto insertBefore = [&](auto before) {
        // The walk remembers the item before the insertion point. When there is none, the new item
        // becomes the head of the contents.
        CObj* previous = nullptr;
        CObj* at = container->m_contents;
        while (at != nullptr && !before(*at)) {
            previous = at;
            at = at->m_placedLinks.next;
        }
        m_placedLinks.prev = previous;
        m_placedLinks.next = at;
        if (at != nullptr) at->m_placedLinks.prev = this;
        if (previous != nullptr)
            previous->m_placedLinks.next = this;
        else
            container->m_contents = this;
    };

    WorldServices& side = WorldSide();
    const GumpRef gump = container->m_containerGump;
    const ObjectGumpKind kind = gump != 0 ? side.KindOf(gump) : ObjectGumpKind::None;
    if (container->m_graphic == 11000) {
        // Contents are kept in ascending x: with items at 1 and 3, a new one at 2 goes between
        // them. An equal x goes before the item already there.
        insertBefore([&](const CObj& other) { return other.m_x >= x; });
        if (gump != 0) side.PlaceInContainerGump(gump, *this);
        if (const CObj* owner = container->Parent()) side.UpdateShopLists(*owner, item->m_serial, false);
    } else if (container->m_graphic == 4006) {
        // Here the order is descending y: with items at 90 and 50, a new one at 70 goes between
        // them.
        insertBefore([&](const CObj& other) { return other.m_y <= y; });
        if (gump != 0) side.PlaceInContainerGump(gump, *this);
    } else if (container->IsSpellbook()) {
        // Spellbook contents are sorted by ascending amount, whatever position was passed in.
        insertBefore([&](const CObj& other) { return other.m_amount >= m_amount; });
        if (kind == ObjectGumpKind::Spellbook) side.RedrawGump(gump);
    } else {
        // Other containers take the new item at the front. What the open gump then needs depends
        // on its kind, and with no gump open nothing is sent or drawn.
        insertBefore([](const CObj&) { return true; });
        if (kind == ObjectGumpKind::Spellbook)
            side.RedrawGump(gump);
        else if (kind == ObjectGumpKind::Container)
            side.PlaceInContainerGump(gump, *this);
        else if (kind == ObjectGumpKind::BulletinBoard)
            side.SendBulletinRequest(container->m_serial, item->m_serial);
    }
    item->m_parent = container;
    // The flag covers contents as well as the ground, so a later move goes through RemoveFromWorld
    // and takes the item off its parent.
    m_notPlaced = 0;
    // Filing a corpse releases and files its drawn pieces anew, so a corpse on the ground is filed
    // again once its contents have changed.
    if (container->IsCorpse() && container->OnGround()) container->AddToDrawList();
}

void CObj::EquipOn(CMobile* mobile, std::int32_t layer) {
    CItem* item = AsItem(this);
    if (mobile == nullptr || item == nullptr) return;
    // The layer number is checked before anything is touched, since it indexes m_layers directly.
    if (layer < 0 || layer >= kLayerCount) {
        QZReport::warning("CObj::EquipOn: layer %d is not a layer; the item stays where it is.\n", layer);
        return;
    }
    if (mobile == this || mobile->IsInside(this)) {
        QZReport::warning("CObj::EquipOn: an object cannot wear itself; the item stays where it is.\n");
        return;
    }
    if (IsPlaced()) RemoveFromWorld();
    // As in AddToContainer, this catches an item that RemoveFromWorld skipped because of its
    // in-world flag.
    if (m_onGround) g_lists.placed.Remove(this);
    m_onGround = false;
    // A layer holds one object: the one there before leaves the world instead of keeping a
    // parent that no longer holds it.
    if (CObj* previous = mobile->m_layers[static_cast<std::size_t>(layer)];
        previous != nullptr && previous != this)
        previous->RemoveFromWorld();
    item->m_layer = static_cast<std::uint8_t>(layer);
    mobile->m_layers[static_cast<std::size_t>(layer)] = this;
    item->m_parent = mobile;
    // A worn item is held by its layer slot alone, so its placed links stay empty.
    m_placedLinks = {};
    m_notPlaced = 0;
    if (layer == 1 || layer == 2) mobile->m_handsFull = 1;
    if (layer == 25) mobile->m_mounted = 1;
    // An object on layer 0 is held and has its parent set, but it does not join the light list or
    // redraw the paperdolls.
    if (layer == 0) return;
    JoinLightListIfSource(*this);
    // The wearer's link is tested, not the item's, because the light shows on screen where the
    // wearer is drawn.
    if (m_inLightList && mobile->m_linked) DirtyLightArea(*this);
    WorldSide().RedrawPaperdolls(*mobile);
}

std::string CObj::GetName() const {
    // One piece of a stackable tile keeps the singular name with its article; from two on the
    // plural form without an article is used.
    const bool plural = (GetTileFlags() & StaticFlag::Stackable) && m_amount > 1;
    return GetTileName(m_graphic + m_increment, plural);
}

std::u16string CObj::GetLocalizedName() const {
    CUnicodeString text;
    // Localized names are numbered by graphic: graphic 3821 is text 1023821.
    LanguageManager::getTextlocString(text, 1020000 + m_graphic);
    std::u16string name(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()));
    if ((GetTileFlags() & StaticFlag::Stackable) && m_amount > 1) {
        // A pile shows its amount after the name, as in " : 50", since the localized text has no
        // plural form here.
        name += u" : ";
        for (char c : std::to_string(m_amount)) name += static_cast<char16_t>(c);
    }
    return name;
}

bool CObj::IsInReach() const {
    // An item in a bag or on a mobile is in reach when its outermost holder is, because only the
    // holder has a map position.
    const CObj* at = IsDynamic() ? Outermost() : this;
    if (!at->InRangeOfCenter(3)) return false;
    const CPlayerMobile* player = ThePlayer();
    // Without the line test or a player, being within 3 cells is enough.
    if (!g_hooks.isLineClear || player == nullptr) return true;
    // The line ends 12 units above the player's z instead of at the feet, so low obstacles next to
    // the player matter less.
    return g_hooks.isLineClear(at->m_x, at->m_y, at->m_z, player->m_x, player->m_y, player->m_z + 12,
                               StaticFlag::Blocks);
}

void CObj::SetPersonalLight(std::int32_t level) {
    if (!IsPlayer()) return;
    auto* player = static_cast<CPlayerMobile*>(this);
    if (level != player->m_lightLevel && IsPlaced()) {
        // Only the difference is added: going from 5 to 8 adds 3. For a player not yet placed the
        // level is just stored, and PlaceAt adds it whole.
        WorldSide().AddOverallLight(level - player->m_lightLevel);
        WorldSide().RedrawRadar();
        DirtyFullScreen();
    }
    player->m_lightLevel = level;
}

void CObj::TrimBarks() {
    // Room for one more: at most two barks stay, so a speaker shows three at once. Kept barks
    // never go; trimming stops when only they are left.
    while (m_barks.size() > kBarksKeptBeforeANewOne) {
        auto oldest =
            std::find_if(m_barks.rbegin(), m_barks.rend(), [](const ObjectBark& b) { return !b.keep; });
        if (oldest == m_barks.rend()) break;
        const GumpRef gump = oldest->gump;
        // A reverse iterator's base is one element further on, so it is stepped once before the
        // conversion to name the found bark itself.
        m_barks.erase(std::next(oldest).base());
        // The entry is erased before its gump closes, so a ForgetBark call for that gump finds
        // nothing left to remove.
        WorldSide().CloseGump(gump);
    }
}

void CObj::AddBark(const BarkText& bark, bool keep, bool journal) {
    // Trimming comes before the new bark is opened, so the new one cannot be the one removed.
    TrimBarks();
    const GumpRef gump = WorldSide().OpenBark(this, bark, keep, journal);
    m_barks.push_front({gump, keep, bark});
}

void CObj::ClearBarks() {
    // The gumps are gathered first and closed after the walk. Closing one inside the loop could
    // reach ForgetBark and erase from the list being walked.
    std::vector<GumpRef> closing;
    for (auto it = m_barks.begin(); it != m_barks.end();) {
        if (it->keep) {
            ++it;
            continue;
        }
        closing.push_back(it->gump);
        it = m_barks.erase(it);
    }
    for (GumpRef gump : closing) WorldSide().CloseGump(gump);
}

void CObj::ReplaceBarks(const BarkText& bark) {
    ClearBarks();
    AddBark(bark, false);
}

void CObj::AddUnicodeBark(std::u16string_view text, std::int16_t hue, std::int16_t font,
                          std::string_view language) {
    TrimBarks();
    const GumpRef gump = WorldSide().OpenUnicodeBark(this, text, hue, font, language);
    // Only hue and font are kept for a Unicode bark, not its text. It is recorded as not kept, so
    // both TrimBarks and ClearBarks may remove it.
    BarkText kept;
    kept.hue = hue;
    kept.font = font;
    // Reference 0 means no gump was opened, and then nothing is recorded.
    if (gump != 0) m_barks.push_front({gump, false, kept});
}

void CObj::ReplaceUnicodeBarks(std::u16string_view text, std::int16_t hue, std::int16_t font,
                               std::string_view language) {
    ClearBarks();
    AddUnicodeBark(text, hue, font, language);
}

void CObj::ForgetBark(GumpRef gump) {
    // This only drops the record and does not close the gump; a gump that is not listed is
    // ignored.
    auto it =
        std::find_if(m_barks.begin(), m_barks.end(), [&](const ObjectBark& b) { return b.gump == gump; });
    if (it != m_barks.end()) m_barks.erase(it);
}

void CObj::DeleteAllBarks() {
    if (m_barks.empty()) return;
    std::deque<ObjectBark> barks;
    // The list is emptied before the first gump closes, so calls back into this object find no
    // barks, and the loop walks a copy that nobody else changes.
    barks.swap(m_barks);
    const bool was = g_barkOwnerGoing;
    g_barkOwnerGoing = true;
    for (const ObjectBark& bark : barks) WorldSide().CloseGump(bark.gump);
    // The earlier value is put back instead of false, so a nested call does not end the outer
    // one's state too soon.
    g_barkOwnerGoing = was;
}

// ---- CItem ---------------------------------------------------------------------------------

CItem::CItem() = default;

CItem::CItem(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment, bool keep) {
    InitItem(serial, graphic, increment);
    g_lists.objects.PushFront(this);
    // With `keep` false the item is built but ends up outside the object list. Pooled items use
    // the default constructor and are linked by NewItemObj.
    if (!keep) g_lists.objects.Remove(this);
}

CItem::~CItem() {
    if (!m_pooledFree) TeardownItem();
}

void CItem::InitItem(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment) {
    m_serial = serial;
    m_increment = increment;
    SetGraphic(graphic);
    m_parent = nullptr;
    // The gump references are only forgotten here, not closed. TeardownItem detaches them first
    // when an item is released.
    m_attachedGumps.fill(0);
    m_multiComponents.reset();
    m_statusFlags = 0;
    m_layer = 0;
    m_lightLevel = 0;
    m_shopName.clear();
    m_shopPrice = 0;
}

void CItem::TeardownItem() {
    // The call is qualified because this also runs from the destructor. The item leaves the world
    // before its gumps, components and serial lose their meaning.
    if (IsPlaced()) CItem::RemoveFromWorld();
    WorldSide().DetachGumps(*this);
    m_attachedGumps.fill(0);
    m_shopName.clear();
    if (m_multiComponents) {
        m_multiComponents->Clear();
        m_multiComponents.reset();
    }
    g_lists.objects.Remove(this);
    DeleteAllBarks();
    // A worn or contained item that the rule above skipped (in-world flag 0) still leaves its
    // parent, so no parent holds a released object.
    if (m_parent != nullptr) {
        // Raising the flag gets past the early return in RemoveFromWorldAs, so the parent's slot
        // or contents let go of the item.
        m_inWorld = 1;
        CItem::RemoveFromWorld();
        m_parent = nullptr;
    }
}

void CItem::Release() {
    // Item teardown comes first because it needs the parent and serial; the object teardown then
    // clears the remaining lists. InitItem with zeros leaves no trace of the old serial for the
    // next use.
    TeardownItem();
    TeardownObject();
    ResetObjectFields();
    InitItem(0, 0, 0);
    m_pooledFree = true;
    m_validationCode = 0;
    // Items return to their own pool, not the static pool that CObj::Release uses.
    ItemObjectPool().Give(this);
}

void CItem::RemoveFromWorld() {
    RemoveFromWorldAs(true);
}

bool CItem::IsWorn() const {
    const CMobile* wearer =
        m_parent != nullptr && m_parent->IsMobile() ? static_cast<const CMobile*>(m_parent) : nullptr;
    if (wearer == nullptr) return false;
    // The slots themselves are searched. A mobile as parent is not enough, since an item can also
    // lie in the mobile's contents.
    return std::find(wearer->m_layers.begin(), wearer->m_layers.end(), this) != wearer->m_layers.end();
}

bool CItem::IsMovable() const {
    // Either the server's movable flag or a tile weight of at most 90 is enough.
    return (m_statusFlags & StatusFlag::Movable) || StaticTileAt(m_graphic + m_increment).weight <= 90;
}

// ---- CContainerObj, CMapObj, CCorpse -------------------------------------------------------

CContainerObj::CContainerObj(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment, bool keep)
    : CItem(serial, graphic, increment, keep) {}

CContainerObj::~CContainerObj() {
    ReleaseBigMobComponents();
    if (m_containerGump != 0) WorldSide().CloseGump(m_containerGump);
    m_containerGump = 0;
    // The contents are released while this object is still a container, because each item that
    // leaves reaches back to its parent to fix the head and redraw.
    ReleaseContents();
}

void CContainerObj::ReleaseContents() {
    // Every release takes the object out of the contents, so the head moves on; a head that
    // stays (a damaged list) ends the loop instead of spinning.
    while (m_contents != nullptr) {
        CObj* first = m_contents;
        first->Release();
        // The next link is read after the release, when ResetObjectFields has cleared it, so a
        // head that did not move on normally ends up null here.
        if (m_contents == first) m_contents = first->m_placedLinks.next;
    }
}

void CContainerObj::ReleaseBigMobComponents() {
    // The chain is followed for at most 4096 pieces, so a list that loops cannot hang the program.
    for (std::int32_t guard = 0; m_bigMobComponents != nullptr && guard < 4096; ++guard) {
        // The pointer is compared with the pattern of freed memory before it is used, and the
        // chain is given up if it matches.
        if (reinterpret_cast<std::uintptr_t>(m_bigMobComponents) == MemoryManager::kFreedPointer) {
            QZReport::error("CContainerObj::~CContainerObj: bigMobComponents is NULL or 0xdddddddd \n");
            break;
        }
        CBigMobComponent* first = m_bigMobComponents;
        first->Release();
        // Releasing normally moves the head on. If it did not, the head is moved here so the same
        // piece is not released again.
        if (m_bigMobComponents == first) m_bigMobComponents = first->nextMobComp;
    }
    m_bigMobComponents = nullptr;
}

void CContainerObj::AddToDrawList() {
    CObj::AddToDrawList();
}

CMapObj::CMapObj(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment, bool keep)
    : CItem(serial, graphic, increment, keep) {}

CMapObj::~CMapObj() {
    if (m_courseGump != 0) WorldSide().CloseGump(m_courseGump);
    m_courseGump = 0;
    m_course.clear();
    m_pointCount = 0;
}

std::int32_t CMapObj::EditCourse(std::int32_t command, std::int32_t index, std::uint16_t x, std::uint16_t y) {
    const auto count = static_cast<std::int32_t>(m_course.size());
    // A refused command warns and answers the unchanged number of points, without redrawing the
    // gump.
    auto refuse = [&] {
        QZReport::warning(
            "CMapObj::EditCourse: command %d names point %d of %d; the course is left as it is.\n", command,
            index, count);
        return count;
    };
    // Command 1 appends, 2 inserts, 3 replaces, 4 removes and 5 clears; any other number changes
    // nothing.
    switch (command) {
        case 1:
            m_course.push_back({x, y});
            break;
        case 2:
            // Inserting allows the index just past the end, the other commands do not: with 3
            // points, insert takes 0 to 3, replace and remove take 0 to 2.
            if (index < 0 || index > count) return refuse();
            m_course.insert(m_course.begin() + index, CoursePoint{x, y});
            break;
        case 3:
            if (index < 0 || index >= count) return refuse();
            m_course[static_cast<std::size_t>(index)] = {x, y};
            break;
        case 4:
            if (index < 0 || index >= count) return refuse();
            m_course.erase(m_course.begin() + index);
            break;
        case 5:
            m_course.clear();
            break;
        default:
            return count;
    }
    // m_pointCount repeats the size of the course, so it must be updated after every edit before
    // the gump is redrawn.
    m_pointCount = static_cast<std::int32_t>(m_course.size());
    if (m_courseGump != 0) WorldSide().RedrawGump(m_courseGump);
    return m_pointCount;
}

CCorpse::CCorpse(std::uint32_t serial, std::uint16_t body) : CContainerObj(serial, body, 0, true) {
    m_equipment.fill(0);
    m_direction = 0;
}

void CCorpse::AddToDrawList() {
    if (!m_inWorld) {
        if (m_linked) RemoveFromDrawList();
        return;
    }
    // Corpses and mobiles file one above their z, the same lift that an object with height gets in
    // CObj::AddToDrawList.
    FileBodyInCell(m_z + 1, m_x, m_y);
}

void CCorpse::RemoveFromDrawList() {
    // The body pieces go before the body leaves its cell. The cell is the one remembered at
    // filing, since the position may have changed since then.
    ReleaseBigMobComponents();
    RemoveFromCell(m_filedCellX, m_filedCellY,
                   "CCorpse::RemoveFromDrawList: code would have asserted because "
                   "'DrawMapThingie::table[locY][locX] == this' evaluates to 0.");
}

void CContainerObj::FileBodyInCell(std::int32_t sortKey, std::int32_t cellX, std::int32_t cellY) {
    // Filing again always starts from an unlinked body. The call must come before the new cell is
    // stored, because removal needs the old one.
    if (m_linked) RemoveFromDrawList();
    m_sortKey = sortKey;
    // Row and column are the map's diagonals: with map width 200, cell (100, 40) is row 140 and
    // column 260. They use the real position even when a walking body files in another cell.
    m_isoRow = m_x + m_y;
    m_isoColumn = m_x + World().mapWidth - m_y;
    std::int32_t x = cellX, y = cellY;
    // The bounds give the cell offset by which a wide body files further along.
    CalcBounds();
    AddToDrawListAt(this, x, y, m_cellOffset);
    // RemoveFromDrawList looks the body up in this cell, so the stored values must match the place
    // it was filed.
    m_filedCellX = x;
    m_filedCellY = y;
    FileBigBodyPieces(x, y);
}

// ---- CMobile -------------------------------------------------------------------------------

CMobile::CMobile(std::uint32_t serial, std::uint16_t body, std::int8_t increment)
    : CContainerObj(serial, body, increment, true) {
    m_lastMovement = plat::tickMs();
    g_lists.mobiles.PushFront(this);
    // The destructor counts down again, so the number follows the mobiles that exist.
    ++g_liveMobiles;
}

CMobile::~CMobile() {
    // This comes first, while the object is still a full mobile and its own removal can release
    // the body pieces and use the filed cell.
    if (m_linked) RemoveFromDrawList();
    WorldServices& side = WorldSide();
    if (!IsExiting() && m_action.playing) side.EndAction(*this, true);
    side.DeleteEffectsOf(*this);
    if (m_tradeGump != 0) {
        // The trade container's serial is asked from the gump, so the cancel must be sent before
        // the gump closes.
        side.SendTradeCancel(side.TradeContainerSerial(m_tradeGump));
        side.CloseGump(m_tradeGump);
        m_tradeGump = 0;
    }
    if (ObjLinkNode* node = FindObjLink(this)) RemoveObjLink(node);
    if (CPlayerMobile* player = ThePlayer();
        player != nullptr && player != this && player->m_following && player->m_followedSerial == m_serial)
        player->m_following = 0;
    if (IsPlaced()) CItem::RemoveFromWorld();
    for (CObj*& layer : m_layers) {
        CObj* worn = layer;
        // The slot is emptied before the release, so the worn object no longer finds itself on a
        // layer and the paperdoll work for each piece is skipped.
        layer = nullptr;
        // Pointers to objects no longer alive are passed over instead of being released a second
        // time.
        if (worn != nullptr && IsLiveDrawItem(worn)) worn->Release();
    }
    g_lists.mobiles.Remove(this);
    ForgetActionListEntry(*this);
    side.ForgetPointedAtMobile(*this);
    --g_liveMobiles;
}

void CMobile::AddToDrawList() {
    if (!m_inWorld) {
        if (m_linked) RemoveFromDrawList();
        return;
    }
    std::int32_t x = m_x, y = m_y;
    // Between two cells the body may have to file in a different cell than the one it stands on;
    // MidStepCell can change x and y for that.
    if (m_stepTicksLeft > 0) MidStepCell(m_direction, false, x, y);
    FileBodyInCell(m_z + 1, x, y);
    PlayFootsteps();
}

void CMobile::RemoveFromDrawList() {
    // An unlinked mobile has no valid filed cell, so the call ends here and may be repeated.
    if (!m_linked) return;
    ReleaseBigMobComponents();
    RemoveFromCell(m_filedCellX, m_filedCellY,
                   "CMobile::RemoveFromDrawList(): code would have asserted because "
                   "'DrawMapThingie::table[locY][locX] == this' evaluates to 0\n");
}

bool CMobile::IsCulled() const {
    return MobileCullRule(*this);
}

void CMobile::PointBounds(std::int32_t anchorX, std::int32_t footLine) {
    // The bounds shrink to a single point at the foot line, with no sideways cell offset.
    m_bandStart = footLine;
    m_cellOffset = 0;
    m_left = m_right = anchorX;
    m_top = m_bottom = footLine;
}

void CMobile::GetScreenAnchor(std::int32_t& x, std::int32_t& y) const {
    // Each row or column is 22 pixels and each unit of z lifts by 4. Column 10, row 20, drawn z 5
    // and no step offset give (221, 440).
    x = m_isoColumn * 22 - m_stepOffsetX + 1;
    y = m_isoRow * 22 - 4 * m_drawnZ + 20 - m_stepOffsetY;
}

std::int32_t CMobile::CalcStepZ() {
    // Without the hook the mobile is drawn at its plain z. The result is stored because
    // GetScreenAnchor reads it.
    m_drawnZ = g_hooks.calcStepZ ? g_hooks.calcStepZ(*this) : m_z;
    return m_drawnZ;
}

void CMobile::SetNotoriety(std::int32_t notoriety) {
    m_notoriety = notoriety;
    if (m_linked) {
        // Taking the mobile out and filing it again rebuilds its body pieces, so they are made
        // with the new notoriety.
        RemoveFromDrawList();
        AddToDrawList();
    }
}

std::int32_t CMobile::GetNotoriety() const {
    // Values from 100 up clear the shared valid byte and are reduced to their last two digits: 103
    // answers 3.
    if (m_notoriety >= 100) g_notorietyValid = 0;
    return m_notoriety % 100;
}

bool CMobile::AllowsTargetKind1() const {
    return GetNotoriety() != 1;
}

bool CMobile::AllowsTargetKind2() const {
    const std::int32_t n = GetNotoriety();
    // Notoriety 4, 5 and 6 are refused, every other value is allowed.
    return n < 4 || n > 6;
}

std::int32_t CMobile::ArtForBody(std::int32_t body) {
    static constexpr std::int32_t kArt[][2] = {{5, 24861},   {6, 24858},   {200, 24863}, {201, 24859},
                                               {204, 24868}, {205, 24869}, {211, 24856}, {212, 24862},
                                               {214, 24857}, {217, 24860}, {225, 24866}, {226, 24864},
                                               {228, 24865}, {238, 24867}, {291, 24870}, {292, 24871}};
    for (const auto& entry : kArt)
        if (entry[0] == body) return entry[1];
    // Bodies without an entry answer -1.
    return -1;
}

// ---- CPlayerMobile -------------------------------------------------------------------------

CPlayerMobile::CPlayerMobile(std::uint32_t serial, std::uint16_t body, std::int8_t increment)
    : CMobile(serial, body, increment) {
    SetThePlayer(this);
}

CPlayerMobile::~CPlayerMobile() {
    // If another player has been set in the meantime, that one stays.
    if (g_player == this) SetThePlayer(nullptr);
}

void CPlayerMobile::SetViewRange(std::int32_t range) {
    // The clamp comes before the narrowing to one byte: 300 becomes 255, where a plain cast would
    // give 44.
    m_viewRange = static_cast<std::uint8_t>(std::clamp(range, 0, 255));
    if (g_player == this) World().playerViewRange = m_viewRange;
}

void CPlayerMobile::AddToDrawList() {
    if (!m_inWorld) {
        if (m_linked) RemoveFromDrawList();
        return;
    }
    std::int32_t x = m_x, y = m_y;
    // For the player the hook's step counter decides whether a step is under way, not
    // m_stepTicksLeft as for other mobiles. Without the hook the player files in its own cell.
    if (g_hooks.playerStepCounter && g_hooks.playerStepCounter() != 0) MidStepCell(m_direction, true, x, y);
    FileBodyInCell(m_z + 1, x, y);
    PlayFootsteps();
}

void CPlayerMobile::GetScreenAnchor(std::int32_t& x, std::int32_t& y) const {
    // Unlike other mobiles, the player's anchor takes no step offset.
    x = m_isoColumn * 22 + 1;
    y = m_isoRow * 22 - 4 * m_drawnZ + 20;
}

std::int32_t CPlayerMobile::CalcStepZ() {
    m_drawnZ = g_hooks.calcStepZ ? g_hooks.calcStepZ(*this) : m_z;
    return m_drawnZ;
}

void CPlayerMobile::SetNotoriety(std::int32_t notoriety) {
    m_notoriety = notoriety;
    // Every linked mobile is filed again, not just the player, so a change of the player's
    // notoriety is reflected in all of them. Refiling touches the draw list and not the mobile
    // links the loop follows.
    for (CMobile* m = g_lists.mobiles.Front(); m != nullptr; m = m->m_mobileLinks.next) {
        if (!m->m_linked) continue;
        m->RemoveFromDrawList();
        m->AddToDrawList();
    }
}

// ---- CMultiPreviewObj ----------------------------------------------------------------------

CMultiPreviewObj::CMultiPreviewObj(std::uint16_t graphic) {
    SetGraphic(graphic);
    // SetGraphic leaves the draw hue alone, so the preview is shown with hue 0 instead of one from
    // the art table.
    m_drawHue = 0;
    m_x = m_y = -1;
}

CMultiPreviewObj::~CMultiPreviewObj() {
    // The base rule is enough, since a preview is a plain object without serial, parent or
    // attached gumps.
    if (IsPlaced()) CObj::RemoveFromWorld();
}

void CPlayerMobile::AddWalkKey(std::uint32_t key) {
    for (std::uint32_t& slot : m_fastWalkKeys) {
        // Zero marks an empty slot. The key goes into the first one, and when none is empty the
        // key is dropped.
        if (slot == 0) {
            slot = key;
            return;
        }
    }
}

void CPlayerMobile::SetWalkKey(std::uint32_t key, std::size_t index) {
    // An index past the last slot is ignored. Setting key 0 empties the slot.
    if (index < m_fastWalkKeys.size()) m_fastWalkKeys[index] = key;
}

std::uint32_t CPlayerMobile::TakeWalkKey() {
    for (std::uint32_t& slot : m_fastWalkKeys) {
        // The first filled slot is handed out and emptied in one step, so each stored key is used
        // once. With no key left the answer is 0.
        if (slot != 0) return std::exchange(slot, 0u);
    }
    return 0;
}
