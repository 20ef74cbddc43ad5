#pragma once

// Element-wise block kernels. Each exists as a scalar `Cpp` version, which processes exactly n
// samples, and an SSE `Fast` version, which needs 16-byte aligned arrays and processes n rounded
// up to the next multiple of four. Both evaluate left to right in single precision and give the
// same results; n <= 0 writes nothing. An output may be one of the inputs.

void vectorAbsCpp(const float* a, float* out, int n);
void vectorAbsFast(const float* a, float* out, int n);
void vectorAbsMaxCpp(const float* a, const float* b, float* out, int n);
void vectorAbsMaxFast(const float* a, const float* b, float* out, int n);
void vectorAddCpp(const float* a, const float* b, float* out, int n);
void vectorAddFast(const float* a, const float* b, float* out, int n);
void vectorAddSCpp(const float* a, float s, float* out, int n);
void vectorAddSFast(const float* a, float s, float* out, int n);
void vectorAddMulAddCpp(const float* a, const float* b, const float* c, const float* d, float* out,
                        int n);
void vectorAddMulAddFast(const float* a, const float* b, const float* c, const float* d, float* out,
                         int n);
void vectorAddSAddSMulCpp(const float* a, float s1, float s2, const float* b, float* out, int n);
void vectorAddSAddSMulFast(const float* a, float s1, float s2, const float* b, float* out, int n);
void vectorSubMulAddCpp(const float* a, const float* b, const float* c, const float* d, float* out,
                        int n);
void vectorSubMulAddFast(const float* a, const float* b, const float* c, const float* d, float* out,
                         int n);
void vectorMultiplyCpp(const float* a, const float* b, float* out, int n);
void vectorMultiplyFast(const float* a, const float* b, float* out, int n);
void vectorMultiplySCpp(const float* a, float s, float* out, int n);
void vectorMultiplySFast(const float* a, float s, float* out, int n);
void vectorMultiply3Cpp(const float* a, const float* b, const float* c, float* out, int n);
void vectorMultiply3Fast(const float* a, const float* b, const float* c, float* out, int n);
void vectorMultiplyMaxCpp(const float* a, const float* b, const float* c, float* out, int n);
void vectorMultiplyMaxFast(const float* a, const float* b, const float* c, float* out, int n);
void vectorMulAddCpp(const float* a, const float* b, const float* c, float* out, int n);
void vectorMulAddFast(const float* a, const float* b, const float* c, float* out, int n);
void vectorMulSAddCpp(const float* a, float s, const float* c, float* out, int n);
void vectorMulSAddFast(const float* a, float s, const float* c, float* out, int n);
void vectorMul2MulSCpp(const float* a, const float* b, float s, float* out, int n);
void vectorMul2MulSFast(const float* a, const float* b, float s, float* out, int n);
void vectorMul2MulSAddCpp(const float* a, const float* b, float s, const float* c, float* out,
                          int n);
void vectorMul2MulSAddFast(const float* a, const float* b, float s, const float* c, float* out,
                           int n);
void vectorMul3AddCpp(const float* a, const float* b, const float* c, const float* d, float* out,
                      int n);
void vectorMul3AddFast(const float* a, const float* b, const float* c, const float* d, float* out,
                       int n);
void vectorMul3MulSCpp(const float* a, const float* b, const float* c, float s, float* out, int n);
void vectorMul3MulSFast(const float* a, const float* b, const float* c, float s, float* out, int n);
void vectorMul3MulSAddCpp(const float* a, const float* b, const float* c, float s, const float* d,
                          float* out, int n);
void vectorMul3MulSAddFast(const float* a, const float* b, const float* c, float s, const float* d,
                           float* out, int n);
void vectorMaxCpp(const float* a, const float* b, float* out, int n);
void vectorMaxFast(const float* a, const float* b, float* out, int n);
void vectorMax3Cpp(const float* a, const float* b, const float* c, float* out, int n);
void vectorMax3Fast(const float* a, const float* b, const float* c, float* out, int n);
void vectorLimitCpp(const float* a, float lo, float hi, float* out, int n);
void vectorLimitFast(const float* a, float lo, float hi, float* out, int n);
// Left and right controls of a level/pan pair: the frequency law adds and subtracts the pan.
void vectorLevelPanFreqCpp(const float* level, const float* pan, float* out1, float* out2, int n);
void vectorLevelPanFreqFast(const float* level, const float* pan, float* out1, float* out2, int n);
// The volume law attenuates one side only: pan 0 keeps both at the level, pan +-1 silences one.
void vectorLevelPanVolumeCpp(const float* level, const float* pan, float* out1, float* out2, int n);
void vectorLevelPanVolumeFast(const float* level, const float* pan, float* out1, float* out2,
                              int n);
