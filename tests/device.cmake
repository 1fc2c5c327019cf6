# The emulated device's cycle estimate on kernels of known cost (built
# with the emulated run, device/host.cmake).
if(TARGET j6_cycle_model)
  j6_gtest(device_cycle_model_test device_cycle_model_test.cpp LIBS j6_cycle_model)
endif()
