#!/usr/bin/python3
"""Tiny TorchScript modules for the tests, scripted when the tests run.

    /usr/bin/python3 scripts/torchscript-fixtures.py OUT_DIR [NAME ...]

writes OUT_DIR/NAME.pt for each NAME (every fixture when no name is given);
--list prints the names. Each file is written under a temporary name and
renamed, so a reader never sees half a module.

To add fixtures, write a function that returns a scripted module (or a
ScriptModule's bytes) and register it with @fixture("name"). Classes used by
scripted code must sit at the top level of this file (TorchScript reads
their source).
"""
import io
import os
import sys
from typing import Any, Callable, Dict, List, Tuple

import torch
from torch import Tensor

FIXTURES: Dict[str, Callable[[], torch.jit.ScriptModule]] = {}


def fixture(name: str):
    def register(build):
        if name in FIXTURES:
            raise ValueError("duplicate fixture " + name)
        FIXTURES[name] = build
        return build
    return register


# The stop operator that neural voice modules call to let a stop request
# through. Only its schema is needed here; the voice library provides the
# kernel when it loads a module. Conservative alias analysis keeps the call
# in the graph although it returns nothing.
_MY_OPS = torch.library.Library("my_ops", "DEF")
_MY_OPS.define("stop(int value) -> ()", alias_analysis="CONSERVATIVE")

# ---------------------------------------------------------------------------
# Neural voices ("glowtts_melgan" family)
#
# The echo modules answer with their inputs as int16 samples so the tests can
# see exactly what the library passed: the ids, the length, then the scalars
# (floats as value x 1000).


class Echo4(torch.nn.Module):
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        torch.ops.my_ops.stop(0)
        tail = torch.tensor([int(x_lengths[0]), int(round(noise_scale * 1000.0))], dtype=torch.int64)
        return torch.cat([x[0], tail]).to(torch.int16)


class Echo6(torch.nn.Module):
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float, denoise: bool,
                denoiser_strength: float) -> Tensor:
        torch.ops.my_ops.stop(0)
        tail = torch.tensor([int(x_lengths[0]), int(round(noise_scale * 1000.0)), int(denoise),
                             int(round(denoiser_strength * 1000.0))], dtype=torch.int64)
        return torch.cat([x[0], tail]).to(torch.int16)


def _option_float(options: Dict[str, Any], key: str) -> int:
    if key in options:
        value = options[key]
        assert isinstance(value, float)
        return int(round(value * 1000.0))
    return -1


def _option_int(options: Dict[str, Any], key: str) -> int:
    if key in options:
        value = options[key]
        assert isinstance(value, int)
        return value
    return -1


class EchoOptions(torch.nn.Module):
    # Answers ids, length, entry count, denoise, denoiser_level x 1000,
    # stream_sub_frame_size, stream_overlap x 1000 (-1 for a missing entry).
    def forward(self, x: Tensor, x_lengths: Tensor, options: Dict[str, Any]) -> Tensor:
        torch.ops.my_ops.stop(0)
        denoise = options["denoise"]
        assert isinstance(denoise, bool)
        tail = torch.tensor([int(x_lengths[0]), len(options), int(denoise),
                             _option_float(options, "denoiser_level"),
                             _option_int(options, "stream_sub_frame_size"),
                             _option_float(options, "stream_overlap")], dtype=torch.int64)
        return torch.cat([x[0], tail]).to(torch.int16)


class FiveInputs(torch.nn.Module):
    def forward(self, x: Tensor, x_lengths: Tensor, a: float, b: float) -> Tensor:
        return torch.zeros([4], dtype=torch.int16)


class Silent(torch.nn.Module):
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        return torch.zeros([0], dtype=torch.int16)


class FloatResult(torch.nn.Module):
    # 1.0, 2.0, ... one float sample per id
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        return torch.arange(1, x.size(1) + 1, dtype=torch.float32)


class StridedResult(torch.nn.Module):
    # 0, 2, 4, ... as a strided (non-contiguous) view of int16 data
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        return torch.arange(0, 2 * x.size(1), dtype=torch.int16)[::2]


class WideResult(torch.nn.Module):
    # Two rows of int16 samples: the first dimension is 2, the data 2 x n.
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        return torch.ones([2, x.size(1)], dtype=torch.int16)


class RaisesStopped(torch.nn.Module):
    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        torch.ops.my_ops.stop(0)
        raise Exception("STOPPED")


@torch.jit.script
class StreamState(object):
    def __init__(self, melspec: Tensor, melspec_size_t: int, overlap: float, sub_frame_size: int):
        self.melspec = melspec
        self.melspec_size_t = melspec_size_t
        self.overlap = overlap
        self.sub_frame_size = sub_frame_size
        self.finished = False
        self.position = 0
        self.steps = 0


class Voice(torch.nn.Module):
    """A synthetic acoustic model with vocoder: every word ("{" ... "}") gives
    frames_per_word mel frames whose value is the frame's number (1, 2, ...),
    and every frame gives hop samples of 1000 times that value. Streams deliver
    sub_frame_size frames per step (the option "stream_sub_frame_size" wins)
    and carry int(sub_frame_size x overlap) extra frames at the end of the mel
    for the last step's overlap. fail_step > 0 makes that streaming step
    raise. The weights only give the file a realistic load cost."""

    def __init__(self, hop: int, frames_per_word: int, sub_frame_size: int, fail_step: int):
        super().__init__()
        self.mb_hp_audio_hop_length = hop
        self.frames_per_word = frames_per_word
        self.default_sub_frame_size = sub_frame_size
        self.fail_step = fail_step
        self.register_buffer("weights", torch.linspace(-1.0, 1.0, 65536))

    def mel(self, x: Tensor) -> Tensor:
        words = int((x[0] == 4).sum().item())
        frames = words * self.frames_per_word
        return torch.arange(1, frames + 1, dtype=torch.float32).reshape(1, 1, frames)

    def vocode(self, mel: Tensor) -> Tensor:
        values = (mel.reshape(-1) * 1000.0).round().to(torch.int16)
        return values.repeat_interleave(self.mb_hp_audio_hop_length)

    def forward(self, x: Tensor, x_lengths: Tensor, options: Dict[str, Any]) -> Tensor:
        torch.ops.my_ops.stop(0)
        return self.vocode(self.mel(x))

    @torch.jit.export
    def forward_stream_init(self, x: Tensor, x_lengths: Tensor, options: Dict[str, Any]) -> StreamState:
        torch.ops.my_ops.stop(0)
        sub = self.default_sub_frame_size
        if "stream_sub_frame_size" in options:
            given = options["stream_sub_frame_size"]
            assert isinstance(given, int)
            sub = given
        overlap = 0.25
        if "stream_overlap" in options:
            given_overlap = options["stream_overlap"]
            assert isinstance(given_overlap, float)
            overlap = given_overlap
        mel = self.mel(x)
        size = mel.size(2)
        tail = int(sub * overlap)
        padded = torch.cat([mel, torch.zeros([1, 1, tail])], dim=2)
        torch.ops.my_ops.stop(0)
        return StreamState(padded, size, overlap, sub)

    @torch.jit.export
    def forward_stream_next(self, state: StreamState):
        torch.ops.my_ops.stop(0)
        state.steps += 1
        if state.steps == self.fail_step:
            raise Exception("vocoder step failed")
        start = state.position
        end = min(start + state.sub_frame_size, state.melspec_size_t)
        samples = self.vocode(state.melspec[:, :, start:end])
        state.position = end
        state.finished = end >= state.melspec_size_t
        return samples, state


class SlowLoadVoice(Voice):
    """The same voice, but loading it takes a while (some matrix products
    when the module is unpickled), so a caller can see a load in progress."""

    def __init__(self, hop: int, frames_per_word: int, sub_frame_size: int, load_products: int):
        super().__init__(hop, frames_per_word, sub_frame_size, 0)
        self.load_products = load_products

    @torch.jit.export
    def __getstate__(self) -> Tuple[Tensor, int, int, int, int, int, bool]:
        return (self.weights, self.mb_hp_audio_hop_length, self.frames_per_word, self.default_sub_frame_size,
                self.fail_step, self.load_products, self.training)

    @torch.jit.export
    def __setstate__(self, state: Tuple[Tensor, int, int, int, int, int, bool]) -> None:
        self.weights = state[0]
        self.mb_hp_audio_hop_length = state[1]
        self.frames_per_word = state[2]
        self.default_sub_frame_size = state[3]
        self.fail_step = state[4]
        self.load_products = state[5]
        self.training = state[6]
        work = torch.ones([256, 256])
        for _ in range(self.load_products):
            work = torch.tanh(torch.mm(work, work) / 256.0)


class SpeedProbe(torch.nn.Module):
    """A streaming module whose state shows what the library did to the mel:
    each step delivers the whole melspec (its frames rounded to int16) with
    melspec_size_t appended, and ends the stream."""

    def __init__(self, frames: int, sub_frame_size: int, overlap: float):
        super().__init__()
        self.mb_hp_audio_hop_length = 3
        self.frames = frames
        self.sub = sub_frame_size
        self.overlap = overlap

    def forward(self, x: Tensor, x_lengths: Tensor, options: Dict[str, Any]) -> Tensor:
        return torch.zeros([0], dtype=torch.int16)

    @torch.jit.export
    def forward_stream_init(self, x: Tensor, x_lengths: Tensor, options: Dict[str, Any]) -> StreamState:
        mel = torch.arange(1, self.frames + 1, dtype=torch.float32).reshape(1, 1, self.frames)
        return StreamState(mel.repeat(1, 2, 1), self.frames - int(self.sub * self.overlap), self.overlap, self.sub)

    @torch.jit.export
    def forward_stream_next(self, state: StreamState):
        row = state.melspec[0, 1].round().to(torch.int16)
        size = torch.tensor([state.melspec_size_t], dtype=torch.int16)
        state.finished = True
        return torch.cat([row, size]), state


class NullVoice(torch.nn.Module):
    # Costs nothing: one second of silence made once.
    def __init__(self):
        super().__init__()
        self.register_buffer("second", torch.zeros([22050], dtype=torch.int16))

    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        return self.second


class ConvVoice(torch.nn.Module):
    # A few convolution layers over one second of audio at 22050 Hz.
    def __init__(self):
        super().__init__()
        torch.manual_seed(7)
        self.layers = torch.nn.Sequential(
            torch.nn.Conv1d(1, 32, 7, padding=3), torch.nn.LeakyReLU(0.1),
            torch.nn.Conv1d(32, 32, 7, padding=3), torch.nn.LeakyReLU(0.1),
            torch.nn.Conv1d(32, 32, 7, padding=3), torch.nn.LeakyReLU(0.1),
            torch.nn.Conv1d(32, 1, 7, padding=3), torch.nn.Tanh())

    def forward(self, x: Tensor, x_lengths: Tensor, noise_scale: float) -> Tensor:
        noise = torch.randn([1, 1, 22050]) * noise_scale
        audio = self.layers(noise).reshape(-1)
        return (audio * 32767.0).to(torch.int16)


def _script(module: torch.nn.Module) -> torch.jit.ScriptModule:
    return torch.jit.script(module.eval())


fixture("lumivox_echo4")(lambda: _script(Echo4()))
fixture("lumivox_echo6")(lambda: _script(Echo6()))
fixture("lumivox_echo_options")(lambda: _script(EchoOptions()))
fixture("lumivox_five_inputs")(lambda: _script(FiveInputs()))
fixture("lumivox_silent")(lambda: _script(Silent()))
fixture("lumivox_float_result")(lambda: _script(FloatResult()))
fixture("lumivox_strided_result")(lambda: _script(StridedResult()))
fixture("lumivox_wide_result")(lambda: _script(WideResult()))
fixture("lumivox_raises_stopped")(lambda: _script(RaisesStopped()))
# 120 samples per word, streams in steps of two words
fixture("lumivox_voice_120")(lambda: _script(Voice(hop=60, frames_per_word=2, sub_frame_size=4, fail_step=0)))
# the same, with a load that takes a while
fixture("lumivox_voice_120_slow_load")(lambda: _script(SlowLoadVoice(hop=60, frames_per_word=2, sub_frame_size=4,
                                                                     load_products=8)))
# 50 samples per word
fixture("lumivox_voice_50")(lambda: _script(Voice(hop=25, frames_per_word=2, sub_frame_size=4, fail_step=0)))
# 200 samples per word, one frame per step, the second step fails
fixture("lumivox_voice_200_fail2")(lambda: _script(Voice(hop=100, frames_per_word=2, sub_frame_size=1,
                                                         fail_step=2)))
# mel of 80 frames (64 + 16 overlap frames), sub_frame_size 64
fixture("lumivox_speed_probe")(lambda: _script(SpeedProbe(frames=80, sub_frame_size=64, overlap=0.25)))
fixture("lumivox_speed_probe_no_overlap")(lambda: _script(SpeedProbe(frames=80, sub_frame_size=64, overlap=0.0)))
# an overlap larger than the mel: 10 frames, 64 x 0.5 = 32 overlap frames
fixture("lumivox_speed_probe_long_tail")(lambda: _script(SpeedProbe(frames=10, sub_frame_size=64, overlap=0.5)))
fixture("lumivox_null_voice")(lambda: _script(NullVoice()))
fixture("lumivox_conv_voice")(lambda: _script(ConvVoice()))


# ---------------------------------------------------------------------------
# French phonetizer (libspellnet): "generate" maps every input id to an output
# id through a table (the identity for the first 64 ids), so a test chooses
# the output by how it orders the two vocabularies.


class SpellnetIdMap(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.table = torch.arange(64, dtype=torch.int64)

    def forward(self, x: Tensor) -> Tensor:
        return self.generate(x)

    @torch.jit.export
    def generate(self, x: Tensor) -> Tensor:
        return self.table[x[0].clamp(0, 63)]


fixture("spellnet_idmap")(lambda: _script(SpellnetIdMap()))


# ---------------------------------------------------------------------------
# Hebrew diacritisation models
#
# The pointer answers per token id, so a test picks the classes a letter gets
# through the id its tokenizer.json gives the letter: point class id % 29,
# shin class id % 2, marks 0, 1 and 2 when id is a multiple of 3, 5 and 7.
# Its tables sit in two modules and are saved in half precision; the
# products in forward need them as 32-bit floats.


class PointerHead(torch.nn.Module):
    def __init__(self, table: Tensor):
        super().__init__()
        self.register_buffer("table", table)

    def forward(self, onehot: Tensor) -> Tensor:
        return torch.matmul(onehot, self.table)


class Pointer(torch.nn.Module):
    def __init__(self, ids: int, drop_key: str, flat: bool):
        super().__init__()
        rows = torch.arange(ids)
        nikud = torch.full([ids, 29], -4.0)
        nikud[rows, rows % 29] = 4.0
        shin = torch.full([ids, 2], -4.0)
        shin[rows, rows % 2] = 4.0
        marks = torch.full([ids, 3], -2.0)
        for k, step in enumerate([3, 5, 7]):
            marks[:, k] = torch.where(rows % step == 0, 2.0, -2.0)
        self.nikud = PointerHead(nikud)
        self.register_buffer("shin", shin)
        self.register_buffer("marks", marks)
        self.ids = ids
        self.drop_key = drop_key
        self.flat = flat

    def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
        if list(inputs.keys()) != ["input_ids", "token_type_ids", "attention_mask"]:
            raise Exception("unexpected inputs")
        ids = inputs["input_ids"]
        if ids.dtype != torch.int64 or ids.dim() != 2 or ids.size(0) != 1:
            raise Exception("input_ids must be int64 [1, L]")
        if not torch.equal(inputs["token_type_ids"], torch.zeros_like(ids)):
            raise Exception("token_type_ids must be 0")
        if not torch.equal(inputs["attention_mask"], torch.ones_like(ids)):
            raise Exception("attention_mask must be 1")
        onehot = torch.nn.functional.one_hot(ids, self.ids).to(torch.float32)
        out = {"nikud_logits": self.nikud(onehot),
               "shin_logits": torch.matmul(onehot, self.shin),
               "additional_logits": torch.matmul(onehot, self.marks).to(torch.float16)}
        if self.flat:
            out["shin_logits"] = out["shin_logits"][0]
        if self.drop_key != "":
            out.pop(self.drop_key)
        return out


class PointerOfIds(torch.nn.Module):
    # Takes the ids alone, so a call with the input dictionary is refused.
    def forward(self, input_ids: Tensor) -> Dict[str, Tensor]:
        return {"nikud_logits": input_ids.to(torch.float32)}


def _half_pointer(drop_key: str = "", flat: bool = False) -> torch.jit.ScriptModule:
    return torch.jit.script(Pointer(256, drop_key, flat).eval().half())


fixture("marknet_pointer")(lambda: _half_pointer())
fixture("marknet_pointer_no_shin")(lambda: _half_pointer(drop_key="shin_logits"))
fixture("marknet_pointer_flat_shin")(lambda: _half_pointer(flat=True))
fixture("marknet_pointer_of_ids")(lambda: _script(PointerOfIds()))


def _write(path: str, module) -> None:
    if isinstance(module, (bytes, bytearray)):
        data = bytes(module)
    else:
        buffer = io.BytesIO()
        torch.jit.save(module, buffer)
        data = buffer.getvalue()
    temporary = "%s.tmp.%d" % (path, os.getpid())
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main(argv: List[str]) -> int:
    if len(argv) >= 2 and argv[1] == "--list":
        print("\n".join(sorted(FIXTURES)))
        return 0
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    names = argv[2:] or sorted(FIXTURES)
    unknown = [n for n in names if n not in FIXTURES]
    if unknown:
        sys.stderr.write("unknown fixture: %s\n" % ", ".join(unknown))
        return 2
    os.makedirs(out_dir, exist_ok=True)
    for name in names:
        _write(os.path.join(out_dir, name + ".pt"), FIXTURES[name]())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
