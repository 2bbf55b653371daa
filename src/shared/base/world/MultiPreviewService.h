// MultiPreviewService: what targeting asks of the house placement preview (`CMultiPreview`),
// with a null implementation until the preview exists.
#pragma once

class MultiPreviewService {
public:
    virtual ~MultiPreviewService() = default;

    // A pending placement preview ends (`CMultiPreview::Cancel`).
    virtual void Cancel() = 0;
};

// Without the preview nothing is ever pending.
class NullMultiPreviewService final : public MultiPreviewService {
public:
    void Cancel() override {}
};

// The placement preview's service in the hub, else the null one.
MultiPreviewService& MultiPreview();
