// Every value-threshold member called through one argument shape: shared by the unit tests and
// the fuzz target, so both cover the same list.
#pragma once

#include "primitives/kit_base.h"
#include "primitives/threshold/threshold_reference.h"

namespace thrref {

using iptest::Primitives;

// Arguments of every member in one shape; one-channel members read entry 0 of each array.
struct Args {
    // In-place members ignore src and srcStep and work through dst and dstStep.
    const Ipp8u* src;
    int srcStep;
    Ipp8u* dst;
    int dstStep;
    IppiSize roi;
    // Per thrref::threshold, a byte below lt becomes vlt and a byte above gt becomes vgt. Three-
    // and four-channel members pass these arrays whole, so they need one entry per colour channel.
    const Ipp8u* lt;
    const Ipp8u* vlt;
    const Ipp8u* gt;
    const Ipp8u* vgt;
};

using Call = IppStatus (*)(const Primitives&, const Args&);

// One list entry. kind selects the rule of thrref::threshold that the output must match, channels
// is 1, 3 or 4 (4 meaning AC4), and inPlace marks members that read and write dst.
struct Member {
    const char* name;
    Kind kind;
    int channels;
    bool inPlace;
    Call call;
};

// clang-format off
const Member kMembers[] = {
    {"GTVal_C1R", Kind::Greater, 1, false, [](const Primitives& ip, const Args& a) {
         // One-channel members take scalar thresholds, so entry 0 of each array is passed.
         return ip.ippiThreshold_GTVal_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.gt[0], a.vgt[0]); }},
    {"GTVal_C3R", Kind::Greater, 3, false, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_GTVal_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.gt, a.vgt); }},
    {"GTVal_AC4R", Kind::Greater, 4, false, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_GTVal_8u_AC4R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.gt, a.vgt); }},
    {"GTVal_C1IR", Kind::Greater, 1, true, [](const Primitives& ip, const Args& a) {
         // The in-place form receives only dst, which serves as both source and destination.
         return ip.ippiThreshold_GTVal_8u_C1IR(a.dst, a.dstStep, a.roi, a.gt[0], a.vgt[0]); }},
    {"GTVal_C3IR", Kind::Greater, 3, true, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_GTVal_8u_C3IR(a.dst, a.dstStep, a.roi, a.gt, a.vgt); }},
    {"GTVal_AC4IR", Kind::Greater, 4, true, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_GTVal_8u_AC4IR(a.dst, a.dstStep, a.roi, a.gt, a.vgt); }},
    {"LTVal_C3R", Kind::Less, 3, false, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTVal_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.lt, a.vlt); }},
    {"LTVal_AC4R", Kind::Less, 4, false, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTVal_8u_AC4R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.lt, a.vlt); }},
    {"LTVal_C3IR", Kind::Less, 3, true, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTVal_8u_C3IR(a.dst, a.dstStep, a.roi, a.lt, a.vlt); }},
    {"LTVal_AC4IR", Kind::Less, 4, true, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTVal_8u_AC4IR(a.dst, a.dstStep, a.roi, a.lt, a.vlt); }},
    {"LTValGTVal_C1R", Kind::Band, 1, false, [](const Primitives& ip, const Args& a) {
         // Band members get both thresholds. The reference tests gt first, so when lt > gt a byte
         // above gt takes vgt even though it is also below lt.
         return ip.ippiThreshold_LTValGTVal_8u_C1R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.lt[0], a.vlt[0],
                                                a.gt[0], a.vgt[0]); }},
    {"LTValGTVal_C3R", Kind::Band, 3, false, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTValGTVal_8u_C3R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.lt, a.vlt, a.gt,
                                                a.vgt); }},
    {"LTValGTVal_AC4R", Kind::Band, 4, false, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTValGTVal_8u_AC4R(a.src, a.srcStep, a.dst, a.dstStep, a.roi, a.lt, a.vlt, a.gt,
                                                 a.vgt); }},
    {"LTValGTVal_C1IR", Kind::Band, 1, true, [](const Primitives& ip, const Args& a) {
         // The one-channel in-place band member, again with scalars taken from entry 0.
         return ip.ippiThreshold_LTValGTVal_8u_C1IR(a.dst, a.dstStep, a.roi, a.lt[0], a.vlt[0], a.gt[0], a.vgt[0]); }},
    {"LTValGTVal_C3IR", Kind::Band, 3, true, [](const Primitives& ip, const Args& a) {
         return ip.ippiThreshold_LTValGTVal_8u_C3IR(a.dst, a.dstStep, a.roi, a.lt, a.vlt, a.gt, a.vgt); }},
    {"LTValGTVal_AC4IR", Kind::Band, 4, true, [](const Primitives& ip, const Args& a) {
         // The AC4 in-place band member takes the same three-entry arrays as the C3 form.
         return ip.ippiThreshold_LTValGTVal_8u_AC4IR(a.dst, a.dstStep, a.roi, a.lt, a.vlt, a.gt, a.vgt); }},
};
// clang-format on

} // namespace thrref
