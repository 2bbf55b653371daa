// What a drawn frame of the test shard's sample world must show, for the tests that draw it in
// process and over the shard alike: the bodies where the objects stand, and where the pile of
// leaves is drawn (and picked) on the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/Display.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/harness/PixelProbe.h"
#include "support/testshard/WorldScript.h"

namespace testsupport {

// The player, both mobiles and the corpses stand in `frame`: their bodies' grey ramps are
// drawn over the land above each one's foot (a body 20 rows up, a corpse 5), and picked there.
inline void ExpectSampleWorldDrawn(const plat::Surface16& frame) {
    ASSERT_NE(ThePlayer(), nullptr);
    for (const auto& [serial, rise] : {std::pair{ThePlayer()->m_serial, 20},
                                       {testshard::kSampleCorpseB, 5},
                                       {testshard::kSampleGuard, 20},
                                       {testshard::kSampleWanderer, 20}}) {
        CObj* object = CObjectManager::FindObj(serial);
        ASSERT_NE(object, nullptr) << std::hex << serial;
        std::int32_t cx = 0, cy = 0;
        object->GetScreenAnchor(cx, cy);
        cx -= World().viewX;
        cy -= World().viewY + rise;
        ASSERT_TRUE(cx >= 0 && cx < frame.width && cy >= 0 && cy < frame.height)
            << std::hex << serial << std::dec << " at " << cx << "," << cy;
        const velmor::harness::Rgb pixel =
            velmor::harness::toRgb(frame.pixels[static_cast<std::size_t>(cy * frame.pitch + cx)]);
        EXPECT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b && pixel.r > 0)
            << std::hex << serial << std::dec << " at " << cx << "," << cy << ": " << int(pixel.r) << ","
            << int(pixel.g) << "," << int(pixel.b);
        const CObj* picked = CObjectManager::GetObjAtScreenLoc(cx, cy);
        ASSERT_NE(picked, nullptr) << std::hex << serial;
        // The two corpses lie on one spot: either is the one under the pointer.
        EXPECT_TRUE(picked == object || (object->IsCorpse() && picked->IsCorpse() &&
                                         picked->m_x == object->m_x && picked->m_y == object->m_y))
            << std::hex << serial;
    }
}

// The screen point at the middle of the leaves' drawn box, where the picking finds them.
inline std::pair<std::int32_t, std::int32_t> SampleLeavesOnScreen() {
    const CObj* leaves = CObjectManager::FindObj(testshard::kSampleLeaves);
    if (leaves == nullptr) {
        ADD_FAILURE() << "no leaves";
        return {-1, -1};
    }
    const std::int32_t x = (leaves->m_left + leaves->m_right) / 2 - World().viewX;
    const std::int32_t y = (leaves->m_top + leaves->m_bottom) / 2 - World().viewY;
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(x, y), leaves) << x << "," << y;
    return {x, y};
}

}  // namespace testsupport
