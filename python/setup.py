"""The tindel Python package: CMake builds the extension tindel._tindel from the sources of the
repository around this folder (cmake, ninja and a C++20 compiler needed, no network), and
setuptools packs it with the package's Python files."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

here = pathlib.Path(__file__).resolve().parent
root = here.parent


def version():
    if not (root / "CMakeLists.txt").is_file():
        sys.exit(f"setup.py: {root} is not a tindel checkout (no CMakeLists.txt); run setup.py from "
                 "the python folder of a checkout")
    text = (root / "CMakeLists.txt").read_text()
    return re.search(r"project\(tindel\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures the repository with only the library and the module, builds the module."""

    def build_extension(self, extension):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(root), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DTINDEL_TESTS=OFF", "-DTINDEL_BENCHMARKS=OFF", "-DTINDEL_INSTALL=OFF",
                     "-DTINDEL_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        compile = ["cmake", "--build", str(build), "--target", "_tindel"]
        if self.parallel:
            compile += ["--parallel", str(self.parallel)]
        subprocess.run(compile, check=True)
        built = sorted((build / "python" / "tindel").glob("_tindel*" + os.path.splitext(
            self.get_ext_filename("_tindel"))[1]))
        if not built:
            sys.exit("setup.py: CMake built no tindel._tindel; are the Python development files "
                     "and pybind11 installed (bash scripts/install-packages python)?")
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="tindel",
    version=version(),
    description="Transposition-invariant indel distances between melodies, and ranking by them",
    python_requires=">=3.8",
    packages=["tindel"],
    package_data={"tindel": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("tindel._tindel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    install_requires=["numpy", "pandas"],
    extras_require={"dask": ["distributed"]},
    zip_safe=False,
)
