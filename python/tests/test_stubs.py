"""The type stubs describe the functions the module has, with their parameters and defaults;
the documentation is there and its examples run."""

import ast
import inspect
import pathlib

import pytest

import tindel
import tindel.dask


def stubbed_functions(path):
    tree = ast.parse(pathlib.Path(path).read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def parameters(node):
    def value(default):
        return inspect.Parameter.empty if default is None else ast.literal_eval(default)

    arguments = node.args.args
    defaults = [None] * (len(arguments) - len(node.args.defaults)) + node.args.defaults
    return ([(argument.arg, value(default), inspect.Parameter.POSITIONAL_OR_KEYWORD)
             for argument, default in zip(arguments, defaults)]
            + [(argument.arg, value(default), inspect.Parameter.KEYWORD_ONLY)
               for argument, default in zip(node.args.kwonlyargs, node.args.kw_defaults)])


def test_the_stubs_match_the_extensions_functions():
    stubs = stubbed_functions(pathlib.Path(tindel._tindel.__file__).with_name("_tindel.pyi"))
    functions = {name for name, value in vars(tindel._tindel).items() if callable(value)
                 and not isinstance(value, type) and not name.startswith("__")}
    assert set(stubs) == functions
    for name, node in stubs.items():
        signature = inspect.signature(getattr(tindel._tindel, name))
        assert parameters(node) == [(p.name, p.default, p.kind)
                                    for p in signature.parameters.values()], name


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


def test_options_are_keyword_only():
    # The sequences and the required arguments stay positional; every argument with a default
    # is passed by name.
    for module in [tindel, tindel.dask]:
        for name in module.__all__:
            function = getattr(module, name)
            if isinstance(function, type) or not callable(function):
                continue
            for parameter in inspect.signature(function).parameters.values():
                if parameter.default is not inspect.Parameter.empty:
                    assert parameter.kind == inspect.Parameter.KEYWORD_ONLY, (name, parameter.name)
    assert tindel.cdist([b"ab"], [b"ab"], measure="normalized").tolist() == [[0.0]]
    assert tindel.gap_limited_distance(b"ab", b"ab", 1, method="dense") == 0
    for call in [lambda: tindel.cdist([b"ab"], [b"ab"], "normalized"),
                 lambda: tindel.extract(b"ab", [b"ab"], 1),
                 lambda: tindel.indel_distance(b"ab", b"ab", "dense"),
                 lambda: tindel.gap_limited_distance(b"ab", b"ab", 1, "dense"),
                 lambda: tindel.search(b"ab", b"ab", 1, "sparse"),
                 lambda: tindel.align(b"ab", b"ab", 0)]:
        with pytest.raises(TypeError):
            call()
