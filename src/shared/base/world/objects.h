// The world objects: statics, items, containers, corpses, map items, mobiles and the player's
// own mobile, the world lists every placed object joins, placing, removing, containers and
// layers, names, barks and the small per-class rules.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/render/ArtItem.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/WorldServices.h"

class CItem;
class CContainerObj;
class CMobile;
class CPlayerMobile;
class CBigMobComponent;
class CMultiCompList;
struct ObjLinkNode;
class EffectOwner;
class CSequence;

// The links of one intrusive list in its member.
template <class T>
struct ListLinks {
    T* next = nullptr;
    T* prev = nullptr;
};

// A doubly linked list through a links member of its elements, new elements at the front,
// both ends kept. An element is in the list when it is the front or has a previous element;
// the links member must belong to this list alone.
template <class T, ListLinks<T> T::*Links>
class IntrusiveList {
public:
    T* Front() const { return m_front; }
    T* Back() const { return m_back; }
    bool Contains(const T* item) const { return item != nullptr && (item == m_front || (item->*Links).prev); }
    void PushFront(T* item) {
        if (Contains(item)) Remove(item);
        (item->*Links).prev = nullptr;
        (item->*Links).next = m_front;
        if (m_front != nullptr) (m_front->*Links).prev = item;
        m_front = item;
        if (m_back == nullptr) m_back = item;
    }
    void Remove(T* item) {
        if (!Contains(item)) return;
        ListLinks<T>& links = item->*Links;
        if (links.prev != nullptr) (links.prev->*Links).next = links.next;
        if (links.next != nullptr) (links.next->*Links).prev = links.prev;
        if (m_front == item) m_front = links.next;
        if (m_back == item) m_back = links.prev;
        links = {};
    }
    // Unlinks every element.
    void Clear() {
        while (m_front != nullptr) Remove(m_front);
    }
    // Forgets the elements without touching them (their memory is gone).
    void Forget() { m_front = m_back = nullptr; }

private:
    T* m_front = nullptr;
    T* m_back = nullptr;
};

// A queued step of a mobile, as a movement record gave it.
struct QueuedStep {
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t graphic = 0;
    std::uint8_t direction = 0;  // bit 7: running
    std::uint8_t statusFlags = 0;
};

// The running animation action of a mobile (stepped by the animation code).
struct MobileAction {
    std::int32_t playing = 0;
    std::int16_t currentFrame = 0, frameCount = 0, action = 0, tickCounter = 0, delay = 0;
    std::int16_t backward = 0, backAndForth = 0, repeatCount = 0, repeatCounter = 0;
};

struct CoursePoint {
    std::uint16_t x = 0, y = 0;
};

// A bark over an object: its window and what it shows.
struct ObjectBark {
    GumpRef gump = 0;
    bool keep = false;
    BarkText text;
};

// Status flags from the server.
namespace StatusFlag {
constexpr std::uint8_t Movable = 0x20;
constexpr std::uint8_t WarMode = 0x40;
constexpr std::uint8_t Hidden = 0x80;
}  // namespace StatusFlag

constexpr std::int32_t kLayerCount = 30;
constexpr std::uint32_t kItemSerialBit = 0x40000000;
constexpr std::uint16_t kCorpseGraphic = 8198;
constexpr std::int16_t kGreyHue = 995;

class CObj : public CDrawItem {
public:
    CObj();
    ~CObj() override;

    // Draw-list slots.
    void Release() override;
    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override;
    void AddToDrawList() override;
    bool IsObject() const override { return true; }
    bool IsDynamic() const override { return false; }
    bool IsCulled() const override;
    std::uint32_t GetTileFlags() const override;
    std::int32_t GetSurfaceZ() const override;
    void RemoveFromWorld() override;
    bool InRange(std::int32_t range, std::int32_t x, std::int32_t y) const override;
    std::int32_t DrawnGraphic() const override { return m_graphic + m_increment; }
    bool PickedAt(std::int32_t vx, std::int32_t vy) const override;
    void DrawClipTranslucent(const ClipRect& clip) override;

    // Object slots.
    virtual void PlaceAt(std::int32_t x, std::int32_t y, std::int32_t z);
    virtual void MoveTo(std::int32_t x, std::int32_t y, std::int32_t z);
    virtual bool IsCorpse() const { return false; }
    virtual bool IsWorn() const { return false; }
    virtual bool IsMovable() const { return false; }
    virtual bool IsMapItem() const { return false; }
    virtual bool IsSpellbook() const { return false; }
    virtual bool IsMultiComp() const { return (m_objectFlags & 1) != 0; }
    virtual void SetMultiComp(bool on);
    virtual std::int32_t GetHeight() const;
    virtual std::int32_t GetTileLight() const;
    virtual ArtItem GetArt() const;
    // The art id GetArt reads, -1 for none.
    virtual std::int32_t ArtId() const;
    virtual bool IsDrawnDoubled() const;
    virtual bool IsCoin() const;
    virtual void GetScreenAnchor(std::int32_t& x, std::int32_t& y) const;
    // The serial of items and mobiles; statics have none (0).
    virtual std::uint32_t Serial() const { return 0; }
    // The container or wearer; statics have none.
    virtual CObj* Parent() const { return nullptr; }

    // Containers, layers and places.
    void AddToContainer(CContainerObj* container, std::int32_t x, std::int32_t y, std::int32_t z);
    void EquipOn(CMobile* mobile, std::int32_t layer);
    // True when `object` is an ancestor of this one.
    bool IsInside(const CObj* object) const;
    // The last ancestor along the parent chain (this object when it has none).
    const CObj* Outermost() const;
    bool IsPlaced() const { return m_notPlaced == 0; }
    bool OnGround() const { return m_onGround; }

    // Names and tests.
    std::string GetName() const;
    std::u16string GetLocalizedName() const;
    bool IsFlesh() const;
    bool IsBlood() const;
    bool IsInReach() const;
    void SetPersonalLight(std::int32_t level);

    // Barks.
    // What `TrimBarks` leaves of an object's barks before a new one is added.
    static constexpr std::size_t kBarksKeptBeforeANewOne = 2;
    // Trims the barks, then a new bark window over the object; `journal` false keeps the text
    // out of the journal.
    void AddBark(const BarkText& bark, bool keep, bool journal = true);
    void TrimBarks();
    void ClearBarks();
    void ReplaceBarks(const BarkText& bark);
    // A wide bark: trims to two removable barks first; never kept.
    void AddUnicodeBark(std::u16string_view text, std::int16_t hue, std::int16_t font,
                        std::string_view language);
    void ReplaceUnicodeBarks(std::u16string_view text, std::int16_t hue, std::int16_t font,
                             std::string_view language);
    // The bark's window went by itself: the object forgets it.
    void ForgetBark(GumpRef gump);
    // Every bark goes with the object.
    void DeleteAllBarks();

    // Multis (world/Multi.cpp): the components of a multi item load once per multi number, go
    // to the item's position plus their offsets, and follow the item when it moves.
    static bool EnsureMultiComponents(CItem& item, std::int32_t multi);
    static void PlaceMultiComponents(CItem& item, std::int32_t x, std::int32_t y, std::int32_t z);
    static bool UpdateMulti(CItem& item, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t multi);

    // Graphic, its remap and the draw hue together, as records set them.
    void SetGraphic(std::uint16_t graphic);
    void UpdateDrawHue();

    std::uint16_t m_graphic = 0;
    std::uint16_t m_displayGraphic = 0;
    std::int8_t m_increment = 0;
    std::uint16_t m_amount = 0;
    std::uint16_t m_hue = 0;
    std::uint16_t m_drawHue = 0;
    ListLinks<CObj> m_placedLinks, m_lightLinks, m_animatedLinks, m_foliageLinks, m_multiCompLinks;
    std::deque<ObjectBark> m_barks;  // newest first
    std::uint8_t m_notPlaced = 1;
    std::uint8_t m_inLightList = 0;
    std::uint8_t m_direction = 0;
    std::uint8_t m_inWorld = 1;
    mutable std::int32_t m_hiddenFoliage = 0;
    std::uint32_t m_objectFlags = 0;

    // Set while the element lies on its pool's free list.
    bool m_pooledFree = false;

protected:
    // What every release of an object does, from the most derived part to the base; the
    // destructors and the pools' Release call them in that order.
    void TeardownObject();
    // The removal rules: the static one and the item one.
    void RemoveFromWorldAs(bool itemRule);
    // Back to the state of a new element, for the pools.
    void ResetObjectFields();

private:
    friend class CItem;
    bool m_onGround = false;  // in the placed-object list
};

class CItem : public CObj {
public:
    CItem();
    // The one-by-one form: linked at the front of the object list unless `keep` is false.
    CItem(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment, bool keep);
    ~CItem() override;

    void Release() override;
    bool IsDynamic() const override { return true; }
    void RemoveFromWorld() override;
    bool IsWorn() const override;
    bool IsMovable() const override;
    std::uint32_t Serial() const override { return m_serial; }
    CObj* Parent() const override { return m_parent; }

    // Sets the fields of a fresh item off the pool.
    void InitItem(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment);

    std::uint32_t m_serial = 0;
    CObj* m_parent = nullptr;
    ListLinks<CItem> m_objectLinks;
    std::array<GumpRef, 3> m_attachedGumps{};
    std::unique_ptr<CMultiCompList> m_multiComponents;
    std::uint8_t m_statusFlags = 0;
    std::uint8_t m_layer = 0;
    std::int32_t m_lightLevel = 0;
    std::string m_shopName;
    std::uint32_t m_shopPrice = 0;

protected:
    void TeardownItem();
};

class CContainerObj : public CItem {
public:
    CContainerObj(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment, bool keep);
    ~CContainerObj() override;

    void Release() override { delete this; }
    bool IsContainer() const override { return true; }
    bool IsSpellbook() const override { return m_graphic == 3834 || m_graphic == 3643; }
    void AddToDrawList() override;

    void ReleaseContents();
    // Releases every piece of a large body.
    void ReleaseBigMobComponents();

    CObj* m_contents = nullptr;  // linked through the placed-list links
    GumpRef m_containerGump = 0;
    CBigMobComponent* m_bigMobComponents = nullptr;
    std::int32_t m_bandStart = 0;
    std::int32_t m_cellOffset = 0;

protected:
    // Corpses and mobiles file through AddToDrawListAt from a cell of their choice and
    // remember the cell they went to, where their removal looks for them.
    void FileBodyInCell(std::int32_t sortKey, std::int32_t cellX, std::int32_t cellY);
    // A body taller than its foot line (corpses, mobiles below body 400) is drawn in 44-row
    // bands below it, each filed one cell further along the diagonal from (cellX, cellY).
    void FileBigBodyPieces(std::int32_t cellX, std::int32_t cellY);
    std::int32_t m_filedCellX = 0, m_filedCellY = 0;
};

class CMapObj : public CItem {
public:
    CMapObj(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment, bool keep);
    ~CMapObj() override;

    void Release() override { delete this; }
    bool IsMapItem() const override { return true; }

    // Course edits: 1 append, 2 insert at the index, 3 set the point at the index, 4 remove it,
    // 5 remove every point. Returns the point count; an index outside the points changes
    // nothing and is logged.
    std::int32_t EditCourse(std::int32_t command, std::int32_t index, std::uint16_t x, std::uint16_t y);

    std::vector<CoursePoint> m_course;
    std::int32_t m_pointCount = 0;
    GumpRef m_courseGump = 0;
};

class CCorpse : public CContainerObj {
public:
    CCorpse(std::uint32_t serial, std::uint16_t body);
    ~CCorpse() override = default;

    void Release() override { delete this; }
    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    std::uint32_t GetTileFlags() const override { return 0; }
    bool IsCorpse() const override { return true; }
    bool IsMapItem() const override { return false; }
    bool PickedAt(std::int32_t vx, std::int32_t vy) const override;
    std::int32_t GetHeight() const override { return 6; }

    std::array<std::uint32_t, 26> m_equipment{};
};

class CMobile : public CContainerObj {
public:
    CMobile(std::uint32_t serial, std::uint16_t body, std::int8_t increment);
    ~CMobile() override;

    void Release() override { delete this; }
    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    bool IsMobile() const override { return true; }
    bool IsCulled() const override;
    std::uint32_t GetTileFlags() const override { return 0; }
    bool PickedAt(std::int32_t vx, std::int32_t vy) const override;
    bool IsMovable() const override { return false; }
    bool IsMapItem() const override { return false; }
    std::int32_t GetHeight() const override { return 15; }
    std::int32_t GetTileLight() const override { return 1; }
    std::int32_t ArtId() const override { return ArtForBody(m_graphic); }
    void GetScreenAnchor(std::int32_t& x, std::int32_t& y) const override;

    virtual std::int32_t GetActionFrame() const { return m_action.playing ? m_action.currentFrame : -1; }
    // The rectangle the whole picture covers (no shadow room), without storing anything.
    virtual ClipRect CalcAnimBounds() const;
    virtual std::int32_t CalcStepZ();
    virtual bool IsGhost() const { return m_graphic == 402 || m_graphic == 403; }
    virtual void PlayFootsteps();
    virtual void SetNotoriety(std::int32_t notoriety);
    virtual bool AllowsTargetKind1() const;
    virtual bool AllowsTargetKind2() const;

    std::int32_t GetNotoriety() const;
    bool IsMounted() const { return m_mounted != 0; }
    // Ticks per step from the body's walk and run counts (a body of 1000 or more becomes 50).
    std::int32_t GetStepTicks();
    // Starts an action (or records it while a sequence is being recorded).
    void PlayAction(std::uint16_t action, std::uint16_t frameCount, std::uint16_t delay,
                    std::uint16_t repeatCount, std::uint16_t backward, std::uint16_t backAndForth);
    // Ends a playing action; true when the mobile was handed on to its corpse and went.
    bool StopAction();
    void PlayDeathAnim(std::uint32_t corpse, std::uint32_t flag);
    void PlayIdleAction();
    // The art id a few bodies are drawn from instead of animations, or -1.
    static std::int32_t ArtForBody(std::int32_t body);

    ListLinks<CMobile> m_mobileLinks;
    std::array<CObj*, kLayerCount> m_layers{};
    std::int32_t m_stepTicksLeft = 0;
    std::int32_t m_frameCounter = 0;
    std::int32_t m_running = 0;
    std::int32_t m_atRest = 0;
    std::uint32_t m_lastMovement = 0;
    std::int32_t m_warMode = 0;
    std::array<QueuedStep, 4> m_steps{};
    std::int16_t m_stepStartX = 0, m_stepStartY = 0, m_stepStartZ = 0;
    std::int32_t m_queuedSteps = 0;
    std::int32_t m_stepOffsetX = 0, m_stepOffsetY = 0;
    std::int32_t m_drawnZ = 0;
    std::uint8_t m_mounted = 0;
    // From the full status form; the paperdoll draws body 987 over the female body by it.
    bool m_female = false;
    std::int32_t m_falling = 0;
    std::int32_t m_fallHeight = 0;
    std::int32_t m_handsFull = 0;
    MobileAction m_action;
    ObjLinkNode* m_objLink = nullptr;
    EffectOwner* m_attachedEffects = nullptr;  // effects playing on the mobile, a chain
    CSequence* m_actionSequence = nullptr;
    std::int32_t m_effectMarginX = 0, m_effectMarginY = 0;
    std::int32_t m_actionListMark = -1;
    GumpRef m_tradeGump = 0;
    std::int32_t m_notoriety = 0;
    std::int32_t m_dying = 0;

protected:
    // The point box of a body drawn without animations: anchor x, foot line.
    void PointBounds(std::int32_t anchorX, std::int32_t footLine);
};

class CPlayerMobile : public CMobile {
public:
    CPlayerMobile(std::uint32_t serial, std::uint16_t body, std::int8_t increment);
    ~CPlayerMobile() override;

    void Release() override { delete this; }
    bool IsPlayer() const override { return true; }
    bool IsCulled() const override { return !m_linked; }
    bool InRange(std::int32_t, std::int32_t, std::int32_t) const override { return true; }
    void CalcBounds() override;
    void DrawClip(const ClipRect& clip) override;
    void AddToDrawList() override;
    void GetScreenAnchor(std::int32_t& x, std::int32_t& y) const override;
    std::int32_t CalcStepZ() override;
    void SetNotoriety(std::int32_t notoriety) override;
    bool AllowsTargetKind1() const override { return true; }
    bool AllowsTargetKind2() const override { return true; }

    std::int32_t GetViewRange() const { return m_viewRange; }
    void SetViewRange(std::int32_t range);
    void ResetViewRange() { SetViewRange(18); }

    // A block of the player's state that each shard's record keeps across a shard switch.
    std::array<std::uint8_t, 20> m_shardState{};

    std::int32_t m_hitPoints = 0, m_maxHitPoints = 0;
    std::int32_t m_mana = 0, m_maxMana = 0;
    std::int32_t m_stamina = 0, m_maxStamina = 0;
    std::int32_t m_strength = -1, m_dexterity = -1, m_intelligence = -1;
    CObj* m_attackTarget = nullptr;
    std::int32_t m_following = 0;
    GumpRef m_highlightGump = 0;
    std::uint32_t m_followedSerial = 0;
    std::uint32_t m_highlightedSerial = 0;
    std::int32_t m_followOffsetX = 0, m_followOffsetY = 0;
    std::array<std::uint32_t, 5> m_fastWalkKeys{};
    std::uint8_t m_viewRange = 18;

    // Fast-walk keys: AddWalkKey fills the first empty (0) slot and does nothing when all five
    // are used; SetWalkKey ignores indexes outside 0..4; TakeWalkKey returns the first non-zero
    // key and clears its slot, 0 when there is none.
    void AddWalkKey(std::uint32_t key);
    void SetWalkKey(std::uint32_t key, std::size_t index);
    std::uint32_t TakeWalkKey();
};

// A piece of the placement preview: drawn translucent.
class CMultiPreviewObj : public CObj {
public:
    explicit CMultiPreviewObj(std::uint16_t graphic);
    ~CMultiPreviewObj() override;

    void Release() override { delete this; }
    void DrawClip(const ClipRect& clip) override;
};

// The kind tests answer which class an object is; these take it as that class.
CItem* AsItem(CObj* object);
CContainerObj* AsContainer(CObj* object);
CMobile* AsMobile(CObj* object);
CMobile* AsMobile(CDrawItem* item);
CObj* AsObject(CDrawItem* item);

// The world lists.
struct ObjectWorldLists {
    IntrusiveList<CObj, &CObj::m_placedLinks> placed;
    IntrusiveList<CItem, &CItem::m_objectLinks> objects;
    IntrusiveList<CMobile, &CMobile::m_mobileLinks> mobiles;
    IntrusiveList<CObj, &CObj::m_lightLinks> lights;
    IntrusiveList<CObj, &CObj::m_animatedLinks> animated;
    IntrusiveList<CObj, &CObj::m_foliageLinks> foliage;
    IntrusiveList<CObj, &CObj::m_multiCompLinks> multiComponents;
};
ObjectWorldLists& WorldLists();

// The player's mobile, at most one; null before the player file or the login creates it.
CPlayerMobile* ThePlayer();
std::int32_t LiveMobileCount();

// What the objects ask of world parts that come later (map, seasons, walking, animations):
// empty hooks answer the neutral value.
struct ObjectHooks {
    std::function<std::int32_t(std::int32_t tile)> seasonTile;  // static season substitution
    std::function<std::int32_t()> season;                       // 0..4
    std::function<std::int32_t(std::int32_t x, std::int32_t y)> landZ;
    std::function<bool(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t toX, std::int32_t toY,
                       std::int32_t toZ, std::uint32_t blockMask)>
        isLineClear;
    // The land drawer: land art 0 at window point (x, y), grey or not, cut to the clip.
    std::function<void(std::int32_t x, std::int32_t y, bool grey, const ClipRect& clip)> drawLandArt0;
    std::function<std::int32_t(const CMobile& mobile)> stepTicks;
    std::function<std::int32_t(CMobile& mobile)> calcStepZ;
    // Nonzero while the walk code's step is under way (the player's mid-step cell).
    std::function<std::int32_t()> playerStepCounter;
    // The multi update of a multi item; false when the item is just moved.
    std::function<bool(CItem& item, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t multi)>
        updateMulti;
};
ObjectHooks& TheObjectHooks();

// Set while an object's barks go because the object goes: the bark windows skip arranging.
bool BarkOwnerGoing();
// Set while a big-body piece draws its band of the owner.
bool DrawingBigMobPiece();
void SetDrawingBigMobPiece(bool on);
// The byte the world view reads: cleared once a notoriety of 100 or more was asked for.
std::uint8_t& NotorietyValidByte();

// Tile and graphic tests.
std::string GetTileName(std::int32_t tile, bool plural);
bool IsFleshTile(std::int32_t graphic);
bool IsBloodTile(std::int32_t graphic);
bool IsSpellScroll(std::int32_t graphic);
bool IsCoinGraphic(std::int32_t graphic);
bool IsLightSourceGraphic(std::int32_t graphic);
std::uint16_t ValidateHue(std::uint16_t hue);
// The art-remapped display graphic and the remap entry's hue of a graphic.
std::uint16_t RemapDisplayGraphic(std::uint16_t graphic);
std::int32_t RemapHue(std::uint16_t graphic);
std::int32_t GetTopZAt(std::int32_t x, std::int32_t y);
CObj* FindObjectSpanningZ(std::int32_t x, std::int32_t y, std::int32_t z);
void SetStatusFlags(CObj* object, std::uint8_t flags);

// Object-manager parts the object code uses.
void SetThePlayer(CPlayerMobile* player);
void AdjustLiveMobileCount(std::int32_t delta);
// Adds a placed or worn object to the light-source list when its tile data or graphic makes it
// a light source.
void JoinLightListIfSource(CObj& object);
