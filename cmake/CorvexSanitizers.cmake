# The sanitizers of the fuzz build and of the test command's sanitizer run:
# AddressSanitizer and UndefinedBehaviorSanitizer. A finding must stop the
# run: no report is only printed. float-divide-by-zero is not part of
# "undefined" in clang, but a silent inf/NaN is exactly what the drawing code
# must never produce.
set(CORVEX_SANITIZERS address,undefined,float-divide-by-zero)
set(CORVEX_SANITIZE_FLAGS -fsanitize=${CORVEX_SANITIZERS} -fno-sanitize-recover=all
    -fno-omit-frame-pointer -g)
