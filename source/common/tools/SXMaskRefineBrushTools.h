#pragma once
// The brushes that refine a mask's edges: the blur brush ('P2bb', "Blur
// Brush Tool") softens them along a stroke, the chisel brush ('P2ch',
// "Chisel Brush Tool") takes edge pixels away ('pOUT') or gives them back
// ('ptIN'). Mode, size and amount live in the settings (they survive tool
// switches and restarts); their option bars reach them through the slots
// below. A double-click on the tool's palette button treats the whole mask
// (applyToEntireMask): "Blur Entire Mask", "Chisel Entire Mask".
//
// Blur modes: 'pOUT' and 'ptIN' blur the coverage under the brush; 'eras'
// takes the stroke's earlier blur back.

#include "SXBrushToolCtrlr2.h"

class SXMaskRefineBrushToolCtrlr2 : public SXBrushToolCtrlr2 {
    Q_OBJECT
public:
    SXMaskRefineBrushToolCtrlr2();

    void OrderIn() override;
    uint32_t modeCode() const override;
    void setBrushSize(int size) override { setSize(size); }

    // The amount in the stroke's pixels: the blur's radius, the chisel's
    // width.
    virtual double amountPixels() const = 0;
    virtual int32_t storedSize() const = 0;
    virtual int32_t storedAmount() const = 0;
    virtual uint32_t storedMode() const = 0;

public slots:
    // The option bar's controls.
    virtual void setMode(uint code) = 0;
    virtual void setAmount(int amount) = 0;
    void setSize(int size);
    void refreshOptionsBar();
    // The whole mask of the current bundle as one step; -1 without a stack
    // or bundle (nothing pushed), else the result code.
    int applyToEntireMask();

protected:
    virtual void storeSize(int32_t size) = 0;
    int32_t modeIndicator() const override;
    double strokeAmount() const override { return amountPixels(); }
    uint32_t strokeModeCode() const override;
};

class SXBlurBrushToolCtrlr2 : public SXMaskRefineBrushToolCtrlr2 {
    Q_OBJECT
public:
    SXBlurBrushToolCtrlr2();
    // The blur radius of an amount 0 … 100 (0 → 0.1, 20 → 2, 21 → 3,
    // 50 → 22, 51 → 34, 100 → 100).
    static double blurRadius(int32_t amount);
    double amountPixels() const override;
    int32_t storedSize() const override;
    int32_t storedAmount() const override;
    uint32_t storedMode() const override;

public slots:
    void setMode(uint code) override;
    void setAmount(int amount) override;

protected:
    int32_t strokeKind() const override { return kVXBrushKindBlur; }
    void storeSize(int32_t size) override;
};

class SXChiselBrushToolCtrlr2 : public SXMaskRefineBrushToolCtrlr2 {
    Q_OBJECT
public:
    SXChiselBrushToolCtrlr2();
    // The chisel width of an amount 0 … 100 (0 → 0.1, 100 → 20).
    static double chiselWidth(int32_t amount);
    double amountPixels() const override;
    int32_t storedSize() const override;
    int32_t storedAmount() const override;
    uint32_t storedMode() const override;

public slots:
    void setMode(uint code) override;
    void setAmount(int amount) override;

protected:
    int32_t strokeKind() const override { return kVXBrushKindChisel; }
    void storeSize(int32_t size) override;
};
