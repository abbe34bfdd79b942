#pragma once
// The hidden engine filter: played by the engine automation through the host
// once per step of an in-host resize, with a descriptor that names the step
// and the handle of its request record. It checks the document, performs the
// step with its data source and the engine, and answers 'Rslt'.

#include <cstdint>

#include "mx_psfilter_data_source.h"
#include "mx_records.h"
#include "scaledialogmodel.h"

namespace mxps {

// Base of the filter object: main() handles one selector and throws the
// object itself when the selector failed (its error code says why).
class Plugin {
public:
    virtual bool answersTrue() { return true; }
    virtual ~Plugin() = default;
    virtual void main(int16_t selector, void* record) = 0;
};

class MXFilter : public Plugin {
public:
    MXFilter();
    ~MXFilter() override;
    void main(int16_t selector, void* record) override;

    int16_t errorCode = 0;

private:
    VXResult dispatch(int16_t selector);
    VXResult start();
    VXResult putResult(PIActionDescriptor result, VXResult code);
    VXResult getSceneRequest(MXSceneRequest& request);
    VXResult fillSceneAnswer(MXSceneRequest& request);
    VXResult saveAlphaData(const MXSaveRequest& request);
    VXResult saveLayerData(const MXSaveRequest& request);
    VXResult writeGalleryWrapData(const MXWrapRequest& request);

    PIFilterRecord* mRecord = nullptr;
    MXPSFilterRecordDataSource mDataSource;
    PICode mCommand = 0;
    ScaleDialogModel mModel;
    bool mModeFlag = false;
    PIActionDescriptor mDescriptor = nullptr; // the event's parameters, during start
};

} // namespace mxps

namespace mxps {
// The engine filter's entry (exported as GrowixMainEngineFilter).
void EngineFilterEntry(int16_t selector, void* record, intptr_t* data, int16_t* result);
} // namespace mxps
