// The modules of resource kinds, one line each: VZ_KIND_MODULE(function registering them),
// the function taking a VZKindRegistry&. A new module adds its line here.
VZ_KIND_MODULE(VZRegisterTextKinds)
VZ_KIND_MODULE(VZRegisterSampleKinds)
VZ_KIND_MODULE(VZRegisterImageKinds)
VZ_KIND_MODULE(VZRegisterFontKinds)
VZ_KIND_MODULE(VZRegisterFormKinds)
VZ_KIND_MODULE(VZRegisterMenuKinds)
VZ_KIND_MODULE(VZRegisterPuzzleKinds)
