// The header the planted include names.
#pragma once
