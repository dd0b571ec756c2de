"""Read access to the constraint data of circuit-board designs."""
import builtins
import os
import re
from typing import Dict, Iterator, List, Mapping, Optional, Sequence, Tuple, TypedDict, Union, final

# A constraint value by its value type (Constraint.value).
_Value = Union[None, int, float, str, List[int], List[float]]
# A cell of Design.table: a member's value, or a constraint's text (None where
# the object has no such constraint).
_Cell = Union[None, bool, int, float, str, List[str]]

# One source's value that a value of effective() overrides.
class _Overridden(TypedDict):
    source: str
    value: Union[_Value, bool]

# One value of effective(): a fixed default's value is its getter's answer
# (a float, metres for lengths, or a bool).
class _Effective(TypedDict):
    key: str
    layer: Optional[str]
    value: Union[_Value, bool]
    source: str
    overridden: List[_Overridden]

# One finding of Design.check, with the members of a finding of vorn check
# --format json (docs/check-findings.schema.json).
class _FindingObject(TypedDict):
    kind: str
    name: str

class _RulesPlace(TypedDict):
    line: int
    column: int

class _Finding(TypedDict):
    check: str
    object: _FindingObject
    key: str
    severity: str
    message: str
    rule: Optional[_RulesPlace]
    waived: bool
    reason: Optional[str]
    baseline: Optional[str]
    fails: bool

class ClosedError(RuntimeError):
    """An object was used after its design was closed."""

class BusyError(RuntimeError):
    """The design was called from a second thread while another was inside it."""

class NotFoundError(LookupError):
    """select() named a snapshot or configuration the design does not have."""

def open(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> Design:
    """Opens a design: a database directory, database file, description file or
    project file (.prj). FileNotFoundError when the path does not exist, OSError
    with the library's reason when the library cannot be loaded or cannot open it."""

def library_path() -> str:
    """The path the vorn library is loaded from (VORN_LIBRARY, else beside this
    module, else the loader's search path)."""

def import_design(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
                  output: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
                  force: bool = False) -> ImportSummary:
    """Writes OUTPUT/design.db and its image from a design description, a KiCad
    board or an IPC-2581 file, recognised by its content; an existing database
    is replaced only with force. FileNotFoundError when the input does not
    exist, OSError with the library's reason for any other failure."""

@final
class ImportSummary:
    """What import_design() wrote."""
    @property
    def output(self) -> str:
        """The database written: OUTPUT/design.db."""
    @property
    def components(self) -> int: ...
    @property
    def pins(self) -> int: ...
    @property
    def nets(self) -> int: ...
    @property
    def classes(self) -> int: ...
    @property
    def layers(self) -> int: ...
    @property
    def pairs(self) -> int: ...
    @property
    def warnings(self) -> List[str]:
        """What was imported with a compromise or not used, one line each."""

@final
class Constraint:
    """A constraint value; each reading asks the library."""
    @property
    def name(self) -> str: ...
    @property
    def text(self) -> str: ...
    @property
    def double(self) -> float: ...
    @property
    def int(self) -> int: ...
    @property
    def values(self) -> List[float]: ...
    @property
    def value_type(self) -> builtins.int:
        """0 none, 1 integer, 2 double, 3 text, 4 integer list, 5 double list, 6 other."""
    @property
    def value(self) -> _Value:
        """The value by its type; text and other kinds as text."""

class _Constrained:
    def constraint(self, key: str) -> Optional[Constraint]:
        """The constraint with that key (exact, case-sensitive), or None."""
    def constraints(self) -> List[Tuple[str, _Value]]:
        """Every constraint stored on the object as (key, value) pairs, in stored order."""

@final
class Snapshot:
    """A named state of the design."""
    @property
    def name(self) -> str: ...
    @property
    def blocks(self) -> List[str]: ...
    @property
    def configs(self) -> List[str]: ...
    @property
    def timestamp(self) -> int: ...

@final
class Component(_Constrained):
    """A placed component."""
    @property
    def index(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def display_name(self) -> str: ...
    @property
    def pins(self) -> Optional[PinIterator]: ...
    @property
    def pin_count(self) -> int: ...
    def find_pin(self, name: str) -> Optional[Pin]:
        """The first component pin of exactly that name, or None."""
    @property
    def discrete_type(self) -> int: ...
    @property
    def part_number_type(self) -> int: ...
    @property
    def value(self) -> float: ...
    @property
    def part_model(self) -> str: ...
    @property
    def part_tech(self) -> str: ...

@final
class Pin(_Constrained):
    """A pin of a component or a special pin."""
    @property
    def index(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def display_name(self) -> str: ...
    @property
    def is_component_pin(self) -> bool: ...
    @property
    def is_special_pin(self) -> bool: ...
    @property
    def direction(self) -> int: ...
    @property
    def direction_text(self) -> str: ...
    @property
    def assign_pin_group(self) -> int: ...
    @property
    def pins(self) -> Optional[PinIterator]: ...
    @property
    def special_pin_kind(self) -> int: ...
    @property
    def has_parent_pin(self) -> bool: ...
    @property
    def parent_pin(self) -> Optional[Pin]: ...
    @property
    def pnet(self) -> Optional[PNet]: ...
    @property
    def component(self) -> Optional[Component]: ...

@final
class PNet(_Constrained):
    """A physical net."""
    @property
    def name(self) -> str: ...
    @property
    def enet(self) -> Optional[ENet]: ...
    @property
    def pins(self) -> Optional[PinIterator]: ...
    @property
    def all_pins(self) -> Optional[PinIterator]: ...
    @property
    def order_type(self) -> int: ...
    @property
    def from_tos(self) -> Optional[FromToIterator]: ...
    @property
    def is_net_type1(self) -> bool: ...
    @property
    def supply_voltage(self) -> float: ...
    @property
    def net_class_rule(self) -> Optional[NetClassRule]: ...
    def effective(self) -> List[_Effective]:
        """Every value that applies, with its source, as vorn get --effective gives it."""

@final
class FromTo(_Constrained):
    """A from-to of a physical net."""
    @property
    def name(self) -> str: ...
    @property
    def pin_from(self) -> Optional[Pin]: ...
    @property
    def pin_to(self) -> Optional[Pin]: ...
    @property
    def pnet(self) -> Optional[PNet]: ...
    @property
    def layer_name(self) -> str: ...
    @property
    def layer(self) -> Optional[Layer]: ...
    @property
    def trace_width(self) -> float: ...
    @property
    def impedance(self) -> float: ...

@final
class ENet(_Constrained):
    """An electrical net."""
    @property
    def name(self) -> str: ...
    @property
    def pnets(self) -> Optional[PNetIterator]: ...
    @property
    def pin_pairs(self) -> Optional[PinPairIterator]: ...
    @property
    def dif_pair(self) -> Optional[DifPair]: ...
    @property
    def in_dif_pair(self) -> bool: ...
    @property
    def first_pnet_type1(self) -> bool: ...
    @property
    def class_name(self) -> str: ...
    @property
    def constraint_class(self) -> Optional[ConstraintClass]: ...
    @property
    def net_class_rule(self) -> Optional[NetClassRule]: ...
    def effective(self) -> List[_Effective]:
        """Every value that applies, with its source, as vorn get --effective gives it."""

@final
class PinPair(_Constrained):
    """A pin pair of an electrical net."""
    @property
    def name(self) -> str: ...
    @property
    def first_pin(self) -> Optional[Pin]: ...
    @property
    def second_pin(self) -> Optional[Pin]: ...
    @property
    def enet(self) -> Optional[ENet]: ...

@final
class DifPair(_Constrained):
    """A differential pair of electrical nets."""
    @property
    def name(self) -> str: ...
    @property
    def first_net(self) -> Optional[ENet]: ...
    @property
    def second_net(self) -> Optional[ENet]: ...

@final
class ConstraintClass(_Constrained):
    """A constraint class of the class tree."""
    @property
    def name(self) -> str: ...
    @property
    def full_name(self) -> str: ...
    @property
    def parent(self) -> Optional[ConstraintClass]: ...
    @property
    def children(self) -> Optional[ConstraintClassIterator]: ...

@final
class NetClassRule(_Constrained):
    """A rule of the master scheme's net-class rule tree."""
    @property
    def name(self) -> str: ...
    @property
    def layer_rules(self) -> Optional[LayerRuleIterator]: ...
    def effective(self) -> List[_Effective]:
        """Every value that applies, with its source, as vorn get --effective gives it."""

@final
class NoiseRule(_Constrained):
    """A crosstalk rule between two nets or two classes."""
    @property
    def is_net_to_net(self) -> bool: ...
    @property
    def is_class_to_class(self) -> bool: ...
    @property
    def from_object(self) -> str: ...
    @property
    def to_object(self) -> str: ...

@final
class ConstVar:
    """A design constant variable."""
    @property
    def name(self) -> str: ...
    @property
    def is_var_type0(self) -> bool: ...
    @property
    def value(self) -> str: ...

@final
class Layer(_Constrained):
    """A layer of the stackup."""
    @property
    def name(self) -> str: ...
    @property
    def is_conductor(self) -> bool: ...
    @property
    def is_plane(self) -> bool: ...
    @property
    def is_plating_or_soldermask(self) -> bool: ...
    @property
    def is_dielectric(self) -> bool: ...
    @property
    def is_enabled(self) -> bool: ...
    @property
    def number(self) -> int: ...
    @property
    def metallic_number(self) -> int: ...
    @property
    def dielectric_constant(self) -> float: ...
    @property
    def bulk_resistivity(self) -> float: ...
    @property
    def thickness(self) -> float: ...
    @property
    def trace_width(self) -> float: ...
    def effective(self) -> List[_Effective]:
        """Every value that applies, with its source, as vorn get --effective gives it."""

@final
class LayerRule(_Constrained):
    """The part of a net class rule that applies to one layer."""
    @property
    def layer_index(self) -> int: ...
    @property
    def layer_name(self) -> str: ...
    @property
    def layer(self) -> Optional[Layer]: ...
    @property
    def typ_trace_width(self) -> float: ...
    @property
    def typ_impedance(self) -> float: ...
    @property
    def is_routable(self) -> bool: ...

@final
class Design:
    """An open design; use it as a context manager or call close()."""
    @property
    def path(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    def close(self) -> None:
        """Releases every object still held and closes the design."""
    def __enter__(self) -> Design: ...
    def __exit__(self, *args: object) -> bool: ...
    @property
    def snapshots(self) -> List[Snapshot]: ...
    def snapshot(self, name: str) -> Optional[Snapshot]: ...
    def select(self, snapshot: str, config: str) -> None:
        """Selects the snapshot and configuration the design-level queries read.
        NotFoundError, naming it and listing what there is, when either is not
        there; OSError when the library cannot read the configuration."""
    @property
    def components(self) -> Optional[ComponentIterator]: ...
    @property
    def enets(self) -> Optional[ENetIterator]: ...
    @property
    def pnets(self) -> Optional[PNetIterator]: ...
    @property
    def dif_pairs(self) -> Optional[DifPairIterator]: ...
    @property
    def layers(self) -> Optional[LayerIterator]: ...
    @property
    def classes(self) -> Optional[ConstraintClassIterator]: ...
    @property
    def noise_rules(self) -> Optional[NoiseRuleIterator]: ...
    @property
    def const_vars(self) -> Optional[ConstVarIterator]: ...
    def find_enet(self, name: str) -> Optional[ENet]: ...
    def find_layer(self, name: str) -> Optional[Layer]: ...
    def rule(self, path: str) -> Optional[NetClassRule]: ...
    def constraint(self, key: str) -> Optional[Constraint]: ...
    def constraints(self) -> List[Tuple[str, _Value]]:
        """The design-level constraints of the selection as (key, value) pairs,
        in stored order; empty before select()."""
    def table(
        self,
        kind: str,
        columns: Optional[Sequence[str]] = None,
        where: Optional[Mapping[str, Union[str, re.Pattern[str]]]] = None,
    ) -> TableIterator:
        """The objects of one kind (components, pins, nets, pairs, classes,
        layers, rules) as dicts, one a row, read as they are asked for, as
        vorn table gives them. ValueError for an unknown kind or column."""
    def check(self, rules: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> List[_Finding]:
        """The findings of the rules file (TOML or JSON, as vorn check --rules
        takes) on the selection, as vorn check --format json lists them.
        ValueError with vorn check's message for a rules file that cannot be
        read or is not valid; RuntimeError before select()."""

# The iterators: each gives the library's enumeration in the library's order.

@final
class ComponentIterator(Iterator[Component]):
    def __iter__(self) -> ComponentIterator: ...
    def __next__(self) -> Component: ...

@final
class PinIterator(Iterator[Pin]):
    def __iter__(self) -> PinIterator: ...
    def __next__(self) -> Pin: ...

@final
class PNetIterator(Iterator[PNet]):
    def __iter__(self) -> PNetIterator: ...
    def __next__(self) -> PNet: ...

@final
class FromToIterator(Iterator[FromTo]):
    def __iter__(self) -> FromToIterator: ...
    def __next__(self) -> FromTo: ...

@final
class ENetIterator(Iterator[ENet]):
    def __iter__(self) -> ENetIterator: ...
    def __next__(self) -> ENet: ...

@final
class PinPairIterator(Iterator[PinPair]):
    def __iter__(self) -> PinPairIterator: ...
    def __next__(self) -> PinPair: ...

@final
class DifPairIterator(Iterator[DifPair]):
    def __iter__(self) -> DifPairIterator: ...
    def __next__(self) -> DifPair: ...

@final
class ConstraintClassIterator(Iterator[ConstraintClass]):
    def __iter__(self) -> ConstraintClassIterator: ...
    def __next__(self) -> ConstraintClass: ...

@final
class LayerRuleIterator(Iterator[LayerRule]):
    def __iter__(self) -> LayerRuleIterator: ...
    def __next__(self) -> LayerRule: ...

@final
class NoiseRuleIterator(Iterator[NoiseRule]):
    def __iter__(self) -> NoiseRuleIterator: ...
    def __next__(self) -> NoiseRule: ...

@final
class ConstVarIterator(Iterator[ConstVar]):
    def __iter__(self) -> ConstVarIterator: ...
    def __next__(self) -> ConstVar: ...

@final
class LayerIterator(Iterator[Layer]):
    def __iter__(self) -> LayerIterator: ...
    def __next__(self) -> Layer: ...

@final
class TableIterator(Iterator[Dict[str, _Cell]]):
    """The rows of Design.table, one dict a row, keyed by column in column order."""
    def __iter__(self) -> TableIterator: ...
    def __next__(self) -> Dict[str, _Cell]: ...
