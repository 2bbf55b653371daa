// Art the server sends: checked and cut by the display code, stored in the cache, redrawn here.
#include "shared/base/world/ArtUpdate.h"

#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/ServerArt.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/world/DrawManager.h"

// Stores one piece of server art in the cache as a versioned item, then has the world redraw what
// uses it; the store comes first so that the redraw can find the new art.
void UpdateArtItem(std::span<const std::uint8_t> data, std::int32_t artId, std::int32_t flag,
                   std::int32_t version) {
    if (artId < 0 || artId > 65535) {
        plat::messageBox("Tried to update art less than 0 or greater then 65535.", "damn art bug");
        return;
    }
    if (flag == -1) {
        CDHDCache::AddVersionedItem(kFileArtIdx, kFileArt, artId, version, {});
    } else {
        auto stored = ServerArtToStore(data, artId);
        if (!stored) {
            QZReport::warning("UpdateArtItem: art 0x%X is not stored: %s\n", artId,
                              stored.error().message.c_str());
            // Leaves before the cache and the world are touched, so the earlier art stays in use.
            return;
        }
        CDHDCache::AddVersionedItem(kFileArtIdx, kFileArt, artId, version, *stored);
    }
    // Land and item art share one id range. Items start at kItemArtBase, which is taken off to get
    // the object's graphic number.
    if (artId < static_cast<std::int32_t>(kItemArtBase))
        DirtyLandTilesWithGraphic(artId);
    else
        RefileObjectsWithGraphic(artId - static_cast<std::int32_t>(kItemArtBase));
}
