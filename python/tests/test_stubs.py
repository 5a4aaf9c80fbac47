"""The type stubs describe the functions the module has, with their parameters and defaults;
the documentation is there and its examples run."""

import ast
import inspect
import pathlib

import tindel
import tindel.dask


def stubbed_functions(path):
    tree = ast.parse(pathlib.Path(path).read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def parameters(node):
    arguments = node.args.args
    defaults = [None] * (len(arguments) - len(node.args.defaults)) + node.args.defaults
    return [(argument.arg, inspect.Parameter.empty if default is None else ast.literal_eval(default))
            for argument, default in zip(arguments, defaults)]


def test_the_stubs_match_the_extensions_functions():
    stubs = stubbed_functions(pathlib.Path(tindel._tindel.__file__).with_name("_tindel.pyi"))
    functions = {name for name, value in vars(tindel._tindel).items() if callable(value)
                 and not isinstance(value, type) and not name.startswith("__")}
    assert set(stubs) == functions
    for name, node in stubs.items():
        signature = inspect.signature(getattr(tindel._tindel, name))
        assert parameters(node) == [(p.name, p.default) for p in signature.parameters.values()], name


def test_every_public_function_is_typed_and_documented():
    for module in [tindel, tindel.dask]:
        for name in module.__all__:
            function = getattr(module, name)
            assert function.__doc__ and len(function.__doc__) > 80, name
            if not isinstance(function, type):
                inspect.signature(function)  # raises when the signature is unknown


def test_the_examples_of_the_package_docstring_run():
    import doctest
    results = doctest.testmod(tindel, raise_on_error=True)
    assert results.attempted > 0 and results.failed == 0
